#include "gui/app/application.h"

#include "core/util/file_system.h"

int main(int argc, char** argv) {
  pellanor::ReportFileSizeLimitAsFailure();
  return pellanor::gui::RunApplication(argc, argv);
}
