#include <cstdio>
#include <cstring>

#include "core/util/file_system.h"
#include "gui/app/application.h"

int main(int argc, char** argv) {
  // Answered before any window system is touched, so that it works without a
  // display (in a package check, over ssh).
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pellanor %s\n", PELLANOR_VERSION);
    return 0;
  }
  pellanor::ReportFileSizeLimitAsFailure();
  return pellanor::gui::RunApplication(argc, argv);
}
