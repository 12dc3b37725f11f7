// Holds the console open at the end of a run, as the command interpreter's "pause" does.
#ifndef ALUMNOS_PAUSA_H
#define ALUMNOS_PAUSA_H

// Flushes standard output, shows the pause prompt and waits for one key press when a person is at the keyboard.
void Pausar();

#endif
