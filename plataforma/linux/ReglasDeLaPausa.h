// The rules the pause decides by, as plain functions of what it has seen, with no system call in
// them: which of the signals that came it acts on, and which settings of the terminal it sets and
// which it puts back.
#ifndef ALUMNOS_REGLAS_DE_LA_PAUSA_H
#define ALUMNOS_REGLAS_DE_LA_PAUSA_H

#include <csignal>

#include <termios.h>

// The signals of job control: those that stop the job (Ctrl+Z, and reading or setting the terminal
// from the background), and the one that continues it.
const int kSenalesDeTrabajo[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

bool EsDeTrabajo(int senal);

// The signal to act on, of those noted: 'cuando[s]' (for s below 'cuantas') is when s last came, a
// count of arrivals, or 0 if it has not come since the last look. One that ends the run comes before
// any stop or continue, the lowest-numbered where several came (a shell's kill sends a stopped job
// SIGTERM and SIGCONT together); of stops and continues, the last to come, as the system takes them.
// 0 if none came.
int SenalQueActua(const std::sig_atomic_t* cuando, int cuantas);

// The wait's settings, taken from 'desde': no line editing, no echo, no flow control (with it on,
// Ctrl+S would stop the output and the line end after the key would wait), and each read returning
// with one byte, however long that takes.
termios AjustesDeEspera(const termios& desde);

// The settings to put back at the end, taken as a wait begins with 'enVigor' in force. 'anteriores'
// are those taken before, where the wait's own may still be in force, as after a stop that no handler
// saw under a shell that puts none back: then what the wait sets (echo, line editing, flow control,
// VMIN and VTIME) is as 'anteriores' had it, and all else as it is in force, so that a setting
// changed meanwhile is kept. Without 'anteriores', those in force.
termios AjustesADevolver(const termios& enVigor, const termios* anteriores);

// Whether two settings are the same in all that a terminal uses.
bool AjustesIguales(const termios& unos, const termios& otros);

// Whether the settings found are put back, with 'enVigor' in force and 'puestos' those the wait set.
// In front they are the job's to set. Elsewhere only while the wait's are still in force as it set
// them, so that nobody else's are undone: a parent that ended or took the terminal back without a
// stop left the wait's, and a shell that puts its own back on a stop has set its own.
bool SeDevuelven(bool enPrimerPlano, const termios& enVigor, const termios& puestos);

#endif
