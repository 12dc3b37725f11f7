// The pause's hold on signals. While it lives every signal is held back, but in the one wait and in
// the calls that let a stop of job control in; there a signal the pause takes only has its coming
// noted, for the wait to act on. Its end puts back each action and the mask it found, then sends again
// the signal that ends the run. The only code here that sets an action or the mask, or sends a signal.
#ifndef ALUMNOS_SENALES_RETENIDAS_H
#define ALUMNOS_SENALES_RETENIDAS_H

#include <cerrno>
#include <csignal>

#include <sys/types.h>

class SenalesRetenidas {
public:
    SenalesRetenidas();
    ~SenalesRetenidas();
    SenalesRetenidas(const SenalesRetenidas&) = delete;
    SenalesRetenidas& operator=(const SenalesRetenidas&) = delete;

    // The mask of the one wait: the one found, with every signal the pause takes let in.
    const sigset_t* MascaraDeEspera() const
    {
        return &mascaraDeEspera;
    }

    // Whether a signal has been noted since the last look.
    static bool HayNotadas();

    // True once, at the first look that finds gone the process that started the program; then sends
    // the signal the caller had asked the system for at that, if any. Its going ends the one wait, as a
    // signal does.
    bool TomarIdaDelPadre();

    // Whether a look has found the parent gone.
    bool SinPadre() const
    {
        return idaTomada;
    }

    // Whether 'senal' last came from the system itself, as a terminal stops a job in the background
    // that reads or writes it, rather than sent by a process.
    static bool DelSistema(int senal);

    // The signal to act on of those noted since the last look (see SenalQueActua), or 0; the notes
    // are cleared.
    static int Tomar();

    // Stops as 'senal' stops a job, and returns once the job is continued, or at once where the system
    // stops nothing (an orphaned job).
    void Detenerse(int senal);

    // Makes 'llamada' with 'senal' let in, where the pause takes it, and returns what it returned, its
    // errno kept: for a read or a write of the terminal from the background, the system's stop comes in
    // during it. Held back, the system would take the stop as ignored and let the call through.
    template <typename Llamada> auto DejandoEntrar(int senal, Llamada llamada) const
    {
        sigset_t mascara;
        sigfillset(&mascara);
        if (Atendida(senal)) {
            sigdelset(&mascara, senal);
        }
        sigset_t antes;
        sigprocmask(SIG_SETMASK, &mascara, &antes);
        const auto hecho = llamada();
        const int error = errno;
        sigprocmask(SIG_SETMASK, &antes, nullptr);
        errno = error;
        return hecho;
    }

    // Makes 'llamada' with 'senal' let in at the system's own action: a read of the terminal from the
    // background then stops the job there, the system telling at that instant whether the job is still
    // in the background, so that one brought in front meanwhile is not stopped.
    template <typename Llamada> auto ParandoEn(int senal, Llamada llamada) const
    {
        Fijar(senal, Accion::PorDefecto);
        const auto hecho = DejandoEntrar(senal, llamada);
        const int error = errno;
        Fijar(senal, Accion::Anotar);
        errno = error;
        return hecho;
    }

    // The signal to send again once all is put back, so that it ends the run as it would have.
    void ReenviarAlFinal(int senal)
    {
        reenviar = senal;
    }

private:
    enum class Accion { Anotar, Despertar, PorDefecto, LaPrevia };

    bool Atendida(int senal) const;
    void Fijar(int senal, Accion accion) const;

    struct sigaction previas[NSIG] {};
    sigset_t mascaraPrevia{};
    sigset_t mascaraDeEspera{};
    int reenviar = 0;
    pid_t padre = 0;              // the parent as the hold began
    int senalDelPadrePrevia = 0;  // what its going sent before, as the caller set it
    bool idaTomada = false;       // its going has been seen
};

#endif
