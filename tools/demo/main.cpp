// pellanor-demo-home: makes the demo home scripts/run starts Pellanor in.
//   pellanor-demo-home DIR TEMPLATES_DIR
// A new DIR is filled; an existing home keeps everything it holds and only
// gets a template that is missing.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo/demo_home.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pellanor-demo-home DIR TEMPLATES_DIR\n");
    return 2;
  }
  demo::DemoHomeOptions options;
  options.directory = std::filesystem::absolute(argv[1]).lexically_normal().string();
  if (options.directory.size() > 1 && options.directory.back() == '/') options.directory.pop_back();
  options.templates_directory = argv[2];
  std::string error;
  if (std::filesystem::exists(std::filesystem::path(options.directory) / demo::kSettingsName)) {
    if (!demo::CopyMissingTemplates(options, error)) {
      std::fprintf(stderr, "pellanor-demo-home: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (!demo::BuildDemoHome(options, error)) {
    std::fprintf(stderr, "pellanor-demo-home: %s\n", error.c_str());
    return 1;
  }
  std::printf("Demo home made in %s\n", options.directory.c_str());
  return 0;
}
