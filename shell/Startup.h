#pragma once

class QApplication;

// Everything the program does between building the application object and returning its exit code.
int runKestrel(QApplication& application, int argc, char** argv);
