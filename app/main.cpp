/*
 * Runs the application object and returns InitInstance's result as the exit code.
 */
#include "orvane_app.h"

int main(int argc, char** argv) {
    orvane::COrvane3App app(argc, argv);
    return app.InitInstance();
}
