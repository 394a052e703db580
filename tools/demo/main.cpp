// pellanor-demo-home: makes the demo home scripts/run starts Pellanor in.
//   pellanor-demo-home DIR TEMPLATES_DIR
// A new DIR is filled; an existing home keeps everything it holds and only
// gets what an earlier version did not make (a template, the web source).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo/demo_home.h"

namespace {

// The default port when it can be listened on now, else one the system
// picks. Once written into a home it stays, so the settings keep naming it.
int ChooseHttpPort() {
  for (const int wanted : {demo::kDefaultHttpPort, 0}) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    // As the simulator's server binds: a port left in TIME_WAIT is free.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(wanted));
    socklen_t size = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    if (bound) return ntohs(address.sin_port);
  }
  return demo::kDefaultHttpPort;  // the simulator then says why it cannot listen
}

}  // namespace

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
    if (demo::ReadHttpPort(options.directory) < 0) options.http_port = ChooseHttpPort();
    if (!demo::CompleteDemoHome(options, error)) {
      std::fprintf(stderr, "pellanor-demo-home: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  options.http_port = ChooseHttpPort();
  if (!demo::BuildDemoHome(options, error)) {
    std::fprintf(stderr, "pellanor-demo-home: %s\n", error.c_str());
    return 1;
  }
  std::printf("Demo home made in %s\n", options.directory.c_str());
  return 0;
}
