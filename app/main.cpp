/*
 * Passes the arguments to lapsmithMain and returns its exit code.
 */
#include "app/Lapsmith.h"

int main(int argc, char **argv)
{
    return lapsmithMain(argc, argv);
}
