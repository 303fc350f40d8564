// classvue-demo-tour: the Classvue client with the headless demo's tour through
// its lessons (DemoTour). Run by scripts/run-demo.sh under Xvfb only; screenshots
// go to the working directory.
#include "ClassvueMain.h"
#include "DemoTour.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    return RunClassvue(argc, argv, [] { new DemoTour(QDir::currentPath(), QCoreApplication::instance()); });
}
