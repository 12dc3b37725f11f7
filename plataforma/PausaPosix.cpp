// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
#include "Pausa.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kAviso = "Presione una tecla para continuar . . . ";

// Settings to put back; read by the signal handlers, so kept in plain static storage.
struct termios ajustesOriginales;
volatile std::sig_atomic_t ajustesCambiados = 0;

const int kSenalesDeFin[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const std::size_t kNumSenalesDeFin = sizeof kSenalesDeFin / sizeof kSenalesDeFin[0];
struct sigaction accionesPrevias[kNumSenalesDeFin];
struct sigaction accionPreviaParo;
struct termios ajustesEspera;

// Sets the handler of one signal (async-signal-safe, so the handlers use it too); keeps the
// previous action in 'previa' when given.
void Instalar(int senal, void (*manejador)(int), int banderas, struct sigaction* previa)
{
    struct sigaction accion {};
    accion.sa_handler = manejador;
    accion.sa_flags = banderas;
    sigemptyset(&accion.sa_mask);
    sigaction(senal, &accion, previa);
}

void RestaurarTerminal()
{
    if (ajustesCambiados != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &ajustesOriginales);
    }
}

// A signal that ends the process: put the terminal back, then let the signal take its default course
// (the handler runs with the signal blocked and SA_RESETHAND has already restored the default).
void AlTerminar(int senal)
{
    const int errnoGuardado = errno;
    RestaurarTerminal();
    static_cast<void>(raise(senal));
    errno = errnoGuardado;
}

// Ctrl+Z: a stopped job must not leave the shell a terminal without echo. The stop is taken here,
// inside the handler, so that on return (continued, or never stopped because no shell can resume
// us) the wait goes on without echo as before.
void AlDetener(int /*senal*/)
{
    const int errnoGuardado = errno;
    RestaurarTerminal();
    Instalar(SIGTSTP, SIG_DFL, 0, nullptr);
    static_cast<void>(raise(SIGTSTP));
    sigset_t parada;
    sigemptyset(&parada);
    sigaddset(&parada, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &parada, nullptr);
    Instalar(SIGTSTP, AlDetener, 0, nullptr);
    if (ajustesCambiados != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &ajustesEspera);
    }
    errno = errnoGuardado;
}

void InstalarManejadores()
{
    for (std::size_t i = 0; i < kNumSenalesDeFin; ++i) {
        Instalar(kSenalesDeFin[i], AlTerminar, SA_RESETHAND, &accionesPrevias[i]);
    }
    Instalar(SIGTSTP, AlDetener, 0, &accionPreviaParo);
}

void RetirarManejadores()
{
    for (std::size_t i = 0; i < kNumSenalesDeFin; ++i) {
        sigaction(kSenalesDeFin[i], &accionesPrevias[i], nullptr);
    }
    sigaction(SIGTSTP, &accionPreviaParo, nullptr);
}

// Reads one key press. A key such as an arrow sends an escape sequence; its other bytes are taken
// too, so that they count as the same press and do not spill into the shell after exit.
void EsperarTecla()
{
    unsigned char bytes[64];
    ssize_t leidos = 0;
    do {
        leidos = read(STDIN_FILENO, bytes, sizeof bytes);
    } while (leidos < 0 && errno == EINTR);
    if (leidos <= 0 || bytes[0] != 0x1B) {
        return;
    }
    struct pollfd resto {};
    resto.fd = STDIN_FILENO;
    resto.events = POLLIN;
    for (int vueltas = 0; vueltas < 16 && poll(&resto, 1, 30) > 0 && (resto.revents & POLLIN) != 0; ++vueltas) {
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
            break;
        }
    }
}

}  // namespace

void Pausar()
{
    std::cout << kAviso << std::flush;

    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &ajustesOriginales) == 0) {
        ajustesEspera = ajustesOriginales;
        ajustesEspera.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        ajustesEspera.c_cc[VMIN] = 1;
        ajustesEspera.c_cc[VTIME] = 0;
        InstalarManejadores();
        ajustesCambiados = 1;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &ajustesEspera) == 0) {
            EsperarTecla();
        }
        RestaurarTerminal();
        ajustesCambiados = 0;
        RetirarManejadores();
    }

    std::cout << '\n' << std::flush;
}
