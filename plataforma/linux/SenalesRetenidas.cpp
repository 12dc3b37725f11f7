// Which signals the pause takes, and what their handler does: it notes when each came, nothing more.
#include "SenalesRetenidas.h"

#include "ReglasDeLaPausa.h"

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Catchable signals whose default action ends the process; the real-time ones are added at run time.
const int kSenalesDeFin[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,   SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGSTKFLT, SIGPOLL, SIGPWR,
};

// When each signal last came, as a count of arrivals (0: not since the last look), and the count;
// and whether it last came from the system itself (a terminal's stop for the background), not sent.
volatile std::sig_atomic_t cuando[NSIG];
volatile std::sig_atomic_t ultima;
volatile std::sig_atomic_t delSistema[NSIG];

// What the system sends when the parent goes: a signal the pause, which has no child, has no other
// use for. Its handler notes nothing: its coming ends the wait's ppoll, and the wait asks the system
// whether the parent has gone, as anyone may send it.
const int kSenalDelPadre = SIGCHLD;

void Despertar(int /*senal*/)
{
}

void AnotarLlegada(int senal, siginfo_t* datos, void* /*contexto*/)
{
    ultima = ultima + 1;
    cuando[senal] = ultima;
    delSistema[senal] = datos != nullptr && datos->si_code == SI_KERNEL ? 1 : 0;
}

// Calls 'funcion' with each signal the pause handles, or leaves as the caller set it aside.
template <typename Funcion> void ParaCadaSenal(Funcion funcion)
{
    for (const int senal : kSenalesDeFin) {
        funcion(senal);
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        funcion(senal);
    }
    for (const int senal : kSenalesDeTrabajo) {
        funcion(senal);
    }
}

}  // namespace

// Every signal is held back first, so that none comes between two steps of the code that acts.
SenalesRetenidas::SenalesRetenidas()
{
    sigset_t todas;
    sigfillset(&todas);
    sigprocmask(SIG_BLOCK, &todas, &mascaraPrevia);
    mascaraDeEspera = mascaraPrevia;
    static_cast<void>(Tomar());
    ParaCadaSenal([this](int senal) {
        sigaction(senal, nullptr, &previas[senal]);
        if (Atendida(senal)) {
            sigdelset(&mascaraDeEspera, senal);
            Fijar(senal, Accion::Anotar);
        }
    });
    // Whatever the caller did with it: it has no child to hear of, and a launcher may have asked for
    // its own signal at the parent's going, which is put back at the end.
    sigaction(kSenalDelPadre, nullptr, &previas[kSenalDelPadre]);
    Fijar(kSenalDelPadre, Accion::Despertar);
    sigdelset(&mascaraDeEspera, kSenalDelPadre);
    static_cast<void>(prctl(PR_GET_PDEATHSIG, &senalDelPadrePrevia));
    padre = getppid();
    static_cast<void>(prctl(PR_SET_PDEATHSIG, kSenalDelPadre));
    // Gone in between, the parent sent nothing.
    if (getppid() != padre) {
        static_cast<void>(raise(kSenalDelPadre));
    }
}

// Signals still held back take their course once the mask is put back, after the actions.
SenalesRetenidas::~SenalesRetenidas()
{
    static_cast<void>(prctl(PR_SET_PDEATHSIG, senalDelPadrePrevia));
    Fijar(kSenalDelPadre, Accion::LaPrevia);
    ParaCadaSenal([this](int senal) { Fijar(senal, Accion::LaPrevia); });
    sigprocmask(SIG_SETMASK, &mascaraPrevia, nullptr);
    if (reenviar != 0) {
        static_cast<void>(raise(reenviar));
    }
}

bool SenalesRetenidas::DelSistema(int senal)
{
    return senal > 0 && senal < NSIG && delSistema[senal] != 0;
}

// The system sent the pause's signal in place of the caller's; the caller's then takes its course as
// any other that comes.
bool SenalesRetenidas::TomarIdaDelPadre()
{
    if (idaTomada || getppid() == padre) {
        return false;
    }
    idaTomada = true;
    if (senalDelPadrePrevia > 0) {
        static_cast<void>(raise(senalDelPadrePrevia));
    }
    return true;
}

bool SenalesRetenidas::HayNotadas()
{
    return ultima != 0;
}

int SenalesRetenidas::Tomar()
{
    std::sig_atomic_t vistas[NSIG];
    for (int senal = 0; senal < NSIG; ++senal) {
        vistas[senal] = cuando[senal];
        cuando[senal] = 0;
    }
    ultima = 0;
    return SenalQueActua(vistas, NSIG);
}

// The signal's own action, let in alone: it stops the process there, until a continue.
void SenalesRetenidas::Detenerse(int senal)
{
    sigset_t sola;
    sigemptyset(&sola);
    sigaddset(&sola, senal);
    Fijar(senal, Accion::PorDefecto);
    static_cast<void>(raise(senal));
    sigprocmask(SIG_UNBLOCK, &sola, nullptr);
    sigprocmask(SIG_BLOCK, &sola, nullptr);
    Fijar(senal, Accion::Anotar);
}

// Whether the pause takes 'senal': one the caller ignored or held back stays so, as at every other
// point of the run; but a job is continued whatever the caller did with SIGCONT.
bool SenalesRetenidas::Atendida(int senal) const
{
    return senal == SIGCONT || (previas[senal].sa_handler != SIG_IGN && sigismember(&mascaraPrevia, senal) == 0);
}

// Noted by the pause, with every other signal held back meanwhile; only ending the wait's ppoll; the
// system's default; or what the caller had.
void SenalesRetenidas::Fijar(int senal, Accion accion) const
{
    struct sigaction nueva {};
    sigfillset(&nueva.sa_mask);
    if (accion == Accion::Anotar) {
        nueva.sa_sigaction = AnotarLlegada;
        nueva.sa_flags = SA_SIGINFO;
    } else if (accion == Accion::Despertar) {
        nueva.sa_handler = Despertar;
    } else if (accion == Accion::PorDefecto) {
        nueva.sa_handler = SIG_DFL;
    } else {
        nueva = previas[senal];
    }
    sigaction(senal, &nueva, nullptr);
}
