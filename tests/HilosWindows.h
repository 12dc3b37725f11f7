// The Windows test programs' own main waits on this before it returns (see MainWindows.cpp).
#ifndef ALUMNOS_PRUEBAS_HILOS_WINDOWS_H
#define ALUMNOS_PRUEBAS_HILOS_WINDOWS_H

// True when every thread of this process but the caller has begun running: the loader has set it up.
bool HilosArrancados();

#endif
