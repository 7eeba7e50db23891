/*
 * Hands the process to Program::Main and returns its status.
 */
#include "app/Program.h"

int main(int argc, char *argv[])
{
    return Program::Main(argc, argv);
}
