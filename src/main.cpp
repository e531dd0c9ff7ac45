// Program entry: runs one job from the console dialogue to the final summary.
#include <iostream>

#include "run/run_sequence.h"

int main() { return korva::runProgram(std::cin, std::cout); }
