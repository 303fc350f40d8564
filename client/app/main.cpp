// Entry of the Classvue client.
#include "ClassvueMain.h"

int main(int argc, char** argv)
{
    return RunClassvue(argc, argv);
}
