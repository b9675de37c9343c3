// The program's entry. It has no command-line options: every input is entered in its
// windows, which carry the defaults.
#include "ui/main_routine.h"

int main() {
    MainRoutine();
    return 0;
}
