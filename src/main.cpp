#include "core/util/file_system.h"
#include "gui/app/application.h"

int main(int argc, char** argv) {
  pellanor::ReportFileSizeLimitAsFailure();
  return pellanor::gui::RunApplication(argc, argv);
}
