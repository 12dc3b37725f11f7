#include "Pausa.h"

#include <cstdlib>
#include <iostream>

void Pausar()
{
    // The interpreter writes straight to the console, so what we wrote must be out before it starts.
    std::cout.flush();
    // Whether the interpreter ran changes nothing for the user: the run ends normally either way.
    static_cast<void>(std::system("pause"));
}
