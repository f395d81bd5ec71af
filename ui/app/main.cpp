#include "ui/app/ProgramEntry.h"

int main(int argc, char** argv) {
    return ProgramEntry::programMain(argc, argv);
}
