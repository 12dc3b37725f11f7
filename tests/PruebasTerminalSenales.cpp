// The pause on a pseudo-terminal meets signals and hang-ups: those set aside stay so, those that end
// the program leave the terminal as it was, stops that stop nothing change nothing, and a hang-up is
// a failed read.
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <fcntl.h>

namespace {

// How a caller sets signals aside before it starts the program: ignored (nohup, trap '' INT) or held
// back in the signal mask it inherits.
struct CasoApartadas {
    const char* descripcion;
    bool bloqueadas;  // held back; else ignored
};

class TerminalConSenalesApartadas : public Terminal, public ::testing::WithParamInterface<CasoApartadas> {};

// Signals the caller set aside stay so at the pause, as at every other point of the run.
TEST_P(TerminalConSenalesApartadas, UnaSenalApartadaAlArrancarSigueApartadaEnLaPausa)
{
    Arrancar([] {
        if (GetParam().bloqueadas) {
            sigset_t apartadas;
            sigemptyset(&apartadas);
            sigaddset(&apartadas, SIGINT);
            sigaddset(&apartadas, SIGHUP);
            sigprocmask(SIG_BLOCK, &apartadas, nullptr);
        } else {
            static_cast<void>(std::signal(SIGINT, SIG_IGN));
            static_cast<void>(std::signal(SIGHUP, SIG_IGN));
        }
    });
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());

    // Ctrl+C goes first: were SIGINT let in, it would end the run before the key that ends it.
    pty.Teclear("\x03");
    ASSERT_TRUE(Enviar(pty.hijo, SIGHUP));
    pty.SigueEsperando(pty.hijo);

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalConSenalesApartadas,
                         ::testing::Values(CasoApartadas{"Ignoradas", false}, CasoApartadas{"Bloqueadas", true}),
                         NombreDelCaso<CasoApartadas>);

// Where the pause is when its terminal hangs up.
struct CasoColgar {
    const char* descripcion;
    bool detenido;  // stopped by SIGSTOP: the hang-up continues it, and its next read finds nothing
};

class TerminalQueCuelga : public Terminal, public ::testing::WithParamInterface<CasoColgar> {};

// A terminal that hangs up during the pause, with SIGHUP ignored (under nohup), fails the pause's read:
// that is a failed read like any other, with its line on standard error and status 1, never a key. The
// output goes to files, which the hang-up leaves as they were.
TEST_P(TerminalQueCuelga, UnTerminalQueCuelgaEnLaPausaEsUnaLecturaFallida)
{
    const FicheroTemporal salida("salida");
    const FicheroTemporal errores("errores");
    Arrancar([&salida, &errores] {
        static_cast<void>(std::signal(SIGHUP, SIG_IGN));
        salida.Redirigir(STDOUT_FILENO);
        errores.Redirigir(STDERR_FILENO);
    });
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_HASTA(pty.Muestra(kEcoDeRespuestas));
    pty.SigueEsperando(pty.hijo);
    EXPECT_EQ(pty.pantalla, kEcoDeRespuestas);
    if (GetParam().detenido) {
        ASSERT_TRUE(Enviar(pty.hijo, SIGSTOP));
        ASSERT_HASTA(Detenido(pty.hijo));
    }

    pty.Colgar();
    EXPECT_TRUE(SalioCon(pty.Fin(), 1));
    EXPECT_EQ(salida.Contenido(), Dialogo(false) + kAviso);
    EXPECT_EQ(errores.Contenido(), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalQueCuelga,
                         ::testing::Values(CasoColgar{"Esperando", false}, CasoColgar{"ParadoConSigstop", true}),
                         NombreDelCaso<CasoColgar>);

class TerminalInterrumpido : public Terminal, public ::testing::WithParamInterface<CasoSenal> {};

TEST_P(TerminalInterrumpido, UnaSenalDuranteLaPausaDejaElTerminalComoEstaba)
{
    const CasoSenal& caso = GetParam();
    if (kBajoQemu && caso.fueraDeQemu != nullptr) {
        GTEST_SKIP() << caso.fueraDeQemu;
    }
    // The program starts with the signal's default action, whatever the test's own; the sanitizers'
    // handlers for faults would otherwise take a fault signal sent from outside as a crash to report.
    Arrancar([senal = caso.senal] {
        static_cast<void>(std::signal(senal, SIG_DFL));
        AnadirAlEntorno("ASAN_OPTIONS", ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
    });
    LlegarALaPausa();
    // The wait's settings are in force, so a signal that left them behind would show.
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
    ComprobarFinPorSenal(caso.senal);
}

// Under qemu-user: the first two real-time signals are handed on to the program as signals 32 and 33,
// which the C library keeps for its own use; a fault signal sent while the program waits is taken by
// qemu for a fault of the code it runs, and at times lost (the program goes on waiting) or turned into
// an end by SIGSEGV of qemu's own.
constexpr char kRealDeLaBiblioteca[] = "qemu-user hands it on as a signal that the C library keeps for itself";
constexpr char kFalloDeQemu[] = "qemu-user takes it for a fault of the code it runs, and at times loses it";

// The keys that end a run, and every catchable signal whose default action ends the process: the
// real-time ones all end it too.
std::vector<CasoSenal> SenalesDeFin()
{
    std::vector<CasoSenal> casos{{"CtrlC", "\x03", SIGINT}, {"CtrlBarra", "\x1c", SIGQUIT}};
    const std::pair<const char*, int> nombradas[] = {
        {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
        {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},     {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
        {"SIGUSR1", SIGUSR1}, {"SIGSEGV", SIGSEGV},     {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
        {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ}, {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGPOLL", SIGPOLL},
        {"SIGPWR", SIGPWR},   {"SIGSYS", SIGSYS},
    };
    for (const auto& [nombre, senal] : nombradas) {
        const bool falla = senal == SIGILL || senal == SIGBUS || senal == SIGFPE || senal == SIGSEGV;
        casos.push_back({nombre, "", senal, falla ? kFalloDeQemu : nullptr});
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        casos.push_back({senal == SIGRTMIN   ? std::string("SIGRTMIN")
                         : senal == SIGRTMAX ? std::string("SIGRTMAX")
                                             : "SIGRTMINmas" + std::to_string(senal - SIGRTMIN),
                         "", senal, senal <= SIGRTMIN + 1 ? kRealDeLaBiblioteca : nullptr});
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalInterrumpido, ::testing::ValuesIn(SenalesDeFin()), NombreDelCaso<CasoSenal>);

// Run by a terminal emulator, or after an 'exec', the program's process group is orphaned: the system
// does not stop it, so there is nothing to continue and nothing to say again; it just goes on waiting.
class TerminalHuerfano : public Terminal, public ::testing::WithParamInterface<CasoSenal> {};

TEST_P(TerminalHuerfano, UnaParadaQueNoDetieneNoCambiaNadaEnLaPausa)
{
    const CasoSenal& caso = GetParam();
    Arrancar();
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    for (int vez = 0; vez < 2; ++vez) {
        // Taken once the program has woken for it and waits again.
        const long long dormidas = ProcesoDe(pty.hijo).dormidas;
        ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
        pty.SigueEsperando(pty.hijo, dormidas);
        ASSERT_HASTA(pty.ConAjustesDeEspera());
    }

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalHuerfano,
                         ::testing::Values(CasoSenal{"CtrlZ", "\x1a", SIGTSTP}, CasoSenal{"SIGTSTP", "", SIGTSTP},
                                           CasoSenal{"SIGTTIN", "", SIGTTIN}, CasoSenal{"SIGTTOU", "", SIGTTOU}),
                         NombreDelCaso<CasoSenal>);

// A burst of stops and continues, as a program that sends them in a loop: each is taken whole, one
// after the other, never one inside another, so the wait ends on its key with the terminal as it was.
TEST_F(Terminal, UnaRafagaDeParadasNoDejaElTerminalCambiado)
{
    // The program ends in the middle of the burst. Leak checking at exit traces the process, which
    // the burst's stops can hold for ever; every other run checks for leaks.
    Arrancar([] { AnadirAlEntorno("ASAN_OPTIONS", ":detect_leaks=0"); });
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    // The key comes in the middle of the burst, which a process of its own sends until the program
    // has ended; it says on a pipe when the first thousand signals are sent.
    Tuberia enMarcha("the burst's pipe");
    Bitacora::Anotar("a burst of SIGTSTP, SIGCONT, SIGTTIN and SIGTTOU");
    const pid_t rafaga = fork();
    ASSERT_GE(rafaga, 0);
    if (rafaga == 0) {
        const int senales[] = {SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU};
        for (unsigned vez = 0; vez < 1000000; ++vez) {
            if (vez == 1000 && write(enMarcha.escritura.Numero(), "1", 1) != 1) {
                break;
            }
            if (kill(pty.hijo, senales[vez % 4]) != 0 || (vez % 64 == 0 && Acabado(pty.hijo))) {
                break;
            }
        }
        _exit(0);
    }
    enMarcha.escritura.Cerrar();
    EXPECT_HASTA(enMarcha.lectura.Muestra("1"));
    pty.Teclear("x");
    ASSERT_HASTA(waitpid(rafaga, nullptr, WNOHANG) == rafaga);
    static_cast<void>(Enviar(pty.hijo, SIGCONT));
    ComprobarFin();
}

}  // namespace
