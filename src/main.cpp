#include "gui/app/application.h"

int main(int argc, char** argv) { return pellanor::gui::RunApplication(argc, argv); }
