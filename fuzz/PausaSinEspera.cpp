// The pause for in-process runs: there is no one at the keyboard, and the prompt is not the
// dialogue's, so it does nothing.
#include "Pausa.h"

void Pausar()
{
}
