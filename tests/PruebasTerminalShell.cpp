// The program run by an interactive shell with job control, stopped with Ctrl+Z or SIGSTOP, continued
// in front or in the background, killed, or left by its terminal: the pause waits as before, or ends
// as the signal or the failed read ends it.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "Shell.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>

namespace {

// A stopped job killed must end, not stop again on the terminal nor show anything. bash's kill sends
// SIGTERM and SIGCONT; dash's sends SIGTERM only, and the job takes it once 'fg' continues it.
TEST_P(TerminalConShell, UnTrabajoDetenidoYMatadoTermina)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    pty.Teclear("kill %1\r");
    if (!GetParam().killContinua) {
        ASSERT_HASTA(pty.Muestra("kill %1\r\n$ "));
        EXPECT_TRUE(Detenido(programa));
        pty.Teclear("fg\r");
        ASSERT_HASTA(pty.Muestra("Terminated\r\n$ "));
        esperado += "kill %1\n$ fg\n" + trabajo + "\nTerminated\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    }
    EXPECT_HASTA(Acabado(programa));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// Continued in the background, the job leaves the terminal to the shell: no settings of its own, no
// prompt under the shell's. Its read stops it again, and in front it waits as before.
TEST_P(TerminalConShell, UnTrabajoSeguidoEnSegundoPlanoNoTocaElTerminal)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    esperado += SeguirEnSegundoPlano();
    ASSERT_HASTA(pty.Muestra("$ "));
    ASSERT_HASTA(DetenidoYSabido());
    pty.LeerLoQueHay();
    // The shell tells of the job's stop at its read before its prompt if it has learnt of it by then.
    ASSERT_TRUE(EsUnaDe(pty.pantalla, {esperado + "$ ", esperado + ParadoAlLeer() + "$ "}, esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// Back in the foreground the pause says again that it waits, on a line of its own, and waits as
// before; the same again at the next stop.
TEST_P(TerminalConShell, UnTrabajoDetenidoYReanudadoSigueEsperandoUnaTecla)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    }
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// A stop sent to the job from outside ('kill -TSTP', '-TTIN', '-TTOU') is taken as Ctrl+Z is: the
// shell gets the terminal back as it was, and 'fg' brings the wait back.
TEST_P(TerminalConShell, UnaParadaEnviadaDeFueraDevuelveElTerminalComoEstaba)
{
    struct Parada {
        int senal;
        std::string linea;  // what the shell writes of it, up to the job's text
    };
    const Parada paradas[] = {
        {SIGTSTP, GetParam().detenido}, {SIGTTIN, GetParam().paradoAlLeer}, {SIGTTOU, GetParam().paradoAlEscribir}};
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    for (const Parada& parada : paradas) {
        ASSERT_TRUE(Enviar(programa, parada.senal));
        ASSERT_HASTA(DetenidoYSabido());
        ASSERT_HASTA(pty.Muestra("$ "));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes)) << "stopped by " << strsignal(parada.senal);
        esperado += parada.linea + trabajo + "\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    }
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// SIGSTOP stops the job without a word to it; continued in front, it still waits for one key without
// echo, and says so again. (A shell that does not put its own settings back on a stop is left the
// wait's settings by such a stop: nothing the program can prevent.)
TEST_P(TerminalConShellQueRestaura, UnTrabajoParadoConSigstopYReanudadoSigueEsperandoUnaTecla)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConSigstop());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// 'bg' and at once 'fg', before the job has stopped again at its read: whenever the 'fg' comes, the
// job is back in front waiting, never stopped there by the terminal's stop meant for the background.
// dash's 'bg' and 'fg' each continue the job; one taken once the terminal is already the job's brings
// it back in front too, and it then says twice that it waits: no program can tell that continue from
// one after a stop by SIGSTOP. (bash's 'fg' does not continue a job it still believes running, so
// there any reader may stop in front.)
TEST_P(TerminalConDash, UnTrabajoSeguidoEnSegundoPlanoYTraidoEnSeguidaSigueEsperando)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    for (int vez = 0; vez < 50; ++vez) {
        ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        esperado += SeguirEnSegundoPlano();
        ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));
        ASSERT_HASTA(pty.Muestra("$ "));
        // The shell tells of the job's stop at its read before its prompt if it has learnt of it by then.
        ASSERT_TRUE(EsUnaDe(pty.pantalla, {esperado + "$ ", esperado + ParadoAlLeer() + "$ "}, esperado));
        pty.Teclear("fg\r");
        esperado += "fg\n" + trabajo + "\n" + kAviso;
        ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));
        ASSERT_HASTA(pty.ConAjustesDeEspera(finales));
        // With every process on the terminal at rest, the shell waits for the job: both continues are in.
        ASSERT_HASTA(pty.EsperaEntrada());
        pty.LeerLoQueHay();
        // Said again once, or twice where a continue came once the terminal was already the job's.
        ASSERT_TRUE(EsUnaDe(pty.pantalla, {esperado, esperado + kAviso}, esperado));
    }
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// A paste at the pause: its first byte is the key, and the shell gets the rest as it was pasted. What
// is left of the first line calls a function that shows it; the three others are run whole.
TEST_P(TerminalConShell, UnaPegadaEnLaPausaDejaALaShellTodoMenosSuPrimerByte)
{
    const std::string orden = std::string("cho() { echo \"[cho $*]\"; }; ") + kOrden;
    pty.Teclear(orden + "\r");
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
    programa = pty.PrimerPlano();
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(programa));
    pty.Teclear(kPegado);
    ASSERT_HASTA(pty.Muestra("linea-cuatro-de-cuatro\r\n$ "));
    // Typed with the wait's echo off, the paste itself is not shown.
    const std::string esperado =
        "$ " + orden + "\n" + DialogoConEco() + kAviso +
        "\n$ [cho linea-uno-de-cuatro]\n$ linea-dos-de-cuatro\n$ linea-tres-de-cuatro\n$ linea-cuatro-de-cuatro\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// A key with a modifier at the pause (Ctrl+Left, then Shift+F5) is one press, its parameters and all:
// the shell gets none of it, and runs the next line as typed.
TEST_P(TerminalConShell, UnaTeclaConModificadorEnLaPausaNoDejaNadaALaShell)
{
    std::string esperado = "$ ";
    for (const std::string tecla : {"\x1b[1;5D", "\x1b[15;2~"}) {
        ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
        ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(programa));
        pty.Teclear(tecla);
        ASSERT_HASTA(pty.Muestra("$ "));
        pty.Teclear("echo fin\r");
        ASSERT_HASTA(pty.Muestra("$ "));
        esperado += "\n$ echo fin\nfin\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    }
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// A job stopped at the pause whose parent goes away is orphaned: the system continues it in the
// background, where its read can stop nothing and fails. With SIGHUP ignored (the system sends that
// too) that failed read ends the run as anywhere else. The program's parent, a shell that tells its
// status, runs under another that the test kills. The program is stopped first, in front, where it
// puts its settings back; then the shell above it, so that the shell has taken the terminal back
// before the program is continued.
TEST_P(TerminalConDash, UnTrabajoQueQuedaHuerfanoEnSegundoPlanoEsUnaLecturaFallida)
{
    pty.Teclear("DENTRO='\"$PROGRAMA\" 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"' "
                "sh -c 'trap \"\" HUP; sh -c \"$DENTRO\"; :'\r");
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    const pid_t padre = HijoDe(programa);
    const pid_t alumnos = HijoDe(padre);
    ASSERT_HASTA(pty.EsperaEntrada(alumnos));
    ASSERT_TRUE(Enviar(alumnos, SIGTSTP));
    ASSERT_HASTA(Detenido(alumnos));
    ASSERT_TRUE(Enviar(programa, SIGSTOP));
    ASSERT_HASTA(pty.Muestra("$ "));

    ASSERT_TRUE(Enviar(programa, SIGKILL));
    EXPECT_HASTA(Acabado(padre));
    EXPECT_EQ(estado.Contenido(), "1\n");
    EXPECT_EQ(errores.Contenido(), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// The program's parent goes while the pause waits, as a wrapper killed with 'kill -9' does, and dash
// takes the terminal back with the wait's settings in force: the program is left orphaned in the
// background. However the pause ends there, by a signal or by its ask for the terminal, which fails
// where nothing can stop it, it puts back the settings it found, nobody else's having been set since.
// The program's status is told by a shell of its own, under the one the test kills.
TEST_P(TerminalConDash, UnTrabajoCuyoPadreSeVaDevuelveLosAjustesAlAcabar)
{
    struct Fin {
        int senal;           // sent to the program once it is orphaned
        const char* estado;  // its status, as its shell tells it
        const char* error;   // its standard error, where its shell also tells of the signal
    };
    const Fin fines[] = {{SIGTERM, "143\n", "Terminated\n"},
                         // the continue brings the pause to ask for the terminal
                         {SIGCONT, "1\n", "alumnos: no se pudo leer la entrada estandar: Input/output error\n"}};
    const std::string orden = "DENTRO='\"$PROGRAMA\" 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"' "
                              "sh -c 'sh -c \"$DENTRO\"; :'";
    std::string esperado = "$ ";
    for (const Fin& fin : fines) {
        pty.Teclear(orden + "\r");
        // Each answer after its prompt, so that the screen is the same however the machine is loaded.
        ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
        ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
        const pid_t padre = pty.PrimerPlano();
        const pid_t suShell = HijoDe(padre);
        const pid_t alumnos = HijoDe(suShell);
        ASSERT_HASTA(pty.EsperaEntrada(alumnos));
        ASSERT_TRUE(Enviar(padre, SIGKILL));
        ASSERT_HASTA(pty.Muestra("Killed\r\n$ "));
        esperado.append(orden).append("\n").append(DialogoConEco()).append(kAviso);
        esperado += "Killed\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(pty.ConAjustesDeEspera(antes));

        ASSERT_TRUE(Enviar(alumnos, fin.senal));
        EXPECT_HASTA(Acabado(suShell));
        EXPECT_EQ(estado.Contenido(), fin.estado);
        EXPECT_EQ(errores.Contenido(), fin.error);
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    }
}

// While it lives, the test takes in the orphans of the processes it started, as a session's manager
// does, in place of init.
class Adoptante {
public:
    explicit Adoptante(bool adoptar) : activo(adoptar)
    {
        if (activo) {
            EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        }
    }
    ~Adoptante()
    {
        if (activo) {
            static_cast<void>(prctl(PR_SET_CHILD_SUBREAPER, 0));
        }
    }
    Adoptante(const Adoptante&) = delete;
    Adoptante& operator=(const Adoptante&) = delete;

private:
    bool activo;
};

// The program's own parent goes while the pause waits: a wrapper killed with 'kill -9', a shell that
// started it with '&' and ends, and a launcher that asked for a signal of its own at that. The shell
// takes the terminal back, and may take the settings in force then for its own (bash does, after an
// end that no signal made, to put back after one that a signal makes). The pause puts back those it
// found at once, with no key; left orphaned
// in the background, its ask for the terminal fails as a read, and the launcher's signal ends it.
TEST_P(TerminalConShell, UnTrabajoCuyoPadreSeVaDevuelveLosAjustesEnSeguida)
{
    struct Padre {
        const char* orden;  // the parent, which runs the program with its standard error in a file
        int senal;          // what ends the parent
        const char* linea;  // what the shell says of that
        const char* error;  // the program's standard error
        bool adoptado;      // the orphan goes to the test, as to a session's manager, rather than to init
    };
    const char* const kLecturaFallida = "alumnos: no se pudo leer la entrada estandar: Input/output error\n";
    const Padre padres[] = {
        {"sh -c '\"$PROGRAMA\" 2>\"$SALIDA.errores\"; :'", SIGKILL, "Killed\n", kLecturaFallida, false},
        {"sh -c '\"$PROGRAMA\" 2>\"$SALIDA.errores\"; :'", SIGKILL, "Killed\n", kLecturaFallida, true},
        {"sh -c 'trap \"exit 0\" USR1; \"$PROGRAMA\" </dev/tty 2>\"$SALIDA.errores\" & wait'", SIGUSR1, "",
         kLecturaFallida, false},
        {"sh -c 'setpriv --pdeathsig TERM \"$PROGRAMA\" 2>\"$SALIDA.errores\"; :'", SIGKILL, "Killed\n", "", false},
    };
    std::string esperado = "$ ";
    for (const Padre& padre : padres) {
        SCOPED_TRACE(padre.orden);
        pty.Teclear(std::string(padre.orden) + "\r");
        ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
        ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
        const pid_t suPadre = pty.PrimerPlano();
        const pid_t alumnos = HijoDe(suPadre);
        ASSERT_HASTA(pty.EsperaEntrada(alumnos));
        // With its parent there, nothing but a key or a signal wakes it.
        EXPECT_TRUE(EsperaSinLimite(ProcesoDe(alumnos))) << Describir(alumnos);
        const Adoptante adoptante(padre.adoptado);
        // The shell stopped meanwhile, so that the settings are seen put back before it can take the
        // terminal, however busy the machine.
        ASSERT_TRUE(Enviar(pty.hijo, SIGSTOP));
        ASSERT_HASTA(Detenido(pty.hijo));
        ASSERT_TRUE(Enviar(suPadre, padre.senal));
        ASSERT_HASTA(MismosAjustes(pty.Ajustes(), antes));
        ASSERT_TRUE(Enviar(pty.hijo, SIGCONT));
        ASSERT_HASTA(Acabado(alumnos)) << Describir(alumnos);
        if (padre.adoptado) {
            static_cast<void>(waitpid(alumnos, nullptr, 0));
        }
        esperado.append(padre.orden).append("\n").append(DialogoConEco()).append(kAviso);
        esperado.append(padre.linea).append("$ ");
        ASSERT_HASTA(pty.Muestra(EnPantalla(std::string(padre.linea) + "$ ")));
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_EQ(errores.Contenido(), padre.error);
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
        // A job that a signal ends has the shell put back what it keeps as its own settings.
        pty.Teclear("sh -c 'kill $$'\r");
        esperado += "sh -c 'kill $$'\nTerminated\n$ ";
        ASSERT_HASTA(pty.Muestra("Terminated\r\n$ "));
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    }
}

// Where a job at the pause is when its terminal goes away, its window closed, and where its output goes.
enum class Parada { Ninguna, CtrlZ, SegundoPlano, Sigstop };

struct CasoColgarConShell {
    const char* descripcion;
    Parada parada;
    bool aFichero;  // the output in a file; else on the terminal
};

class TerminalConShellQueCuelga : public Terminal,
                                  public FicherosDelTrabajo,
                                  public ::testing::WithParamInterface<CasoColgarConShell> {
protected:
    // The job is not the test's child; one that a failed case leaves behind must not outlive it, nor
    // write a file of the test's once the test has removed it.
    void TearDown() override
    {
        if (trabajo > 0) {
            kill(-trabajo, SIGKILL);
        }
        pty.Vaciar();
    }

    pid_t trabajo = -1;  // the job's process group
};

// The system continues a stopped job whose terminal hangs up. With SIGHUP ignored, as under 'trap ""
// HUP', the pause's read then fails wherever the job is: that is a failed read like any other, never a
// key, nor a write that fails first. Run under dash, which leaves its jobs as it hangs up (bash ends
// them itself); a shell of the job's own tells its status.
TEST_P(TerminalConShellQueCuelga, UnTerminalQueCuelgaEnLaPausaEsUnaLecturaFallida)
{
    const CasoColgarConShell& caso = GetParam();
    // A job still in front when dash ends is sent SIGCONT by the system, while it may be ending too: the
    // leak check at exit stops the process, and that continue undoes the stop it waits for. A stopped
    // job is continued once, before it goes on, and keeps the leak check.
    const bool sinFugas = caso.parada == Parada::Ninguna;
    setenv("ALUMNOS_AJENA", "de la prueba", 1);
    pty.Arrancar(EnSuEntorno(Dash(), salida, sinFugas));
    ASSERT_HASTA(pty.Muestra("$ "));
    const termios antes = pty.Ajustes();
    pty.Teclear(std::string("sh -c 'trap \"\" HUP; \"$PROGRAMA\"") + (caso.aFichero ? " >\"$SALIDA\"" : "") +
                " 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"'\r");
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    trabajo = pty.PrimerPlano();
    const pid_t alumnos = HijoDe(trabajo);
    ASSERT_HASTA(pty.EsperaEntrada(alumnos));
    // Of the test's environment, the sanitizers' options alone reach the program, as the test has them
    // but for the leak check where it is left out.
    for (const std::string nombre : kOpcionesDeSanitizadores) {
        const char* const deLaPrueba = std::getenv(nombre.c_str());
        std::string esperada = deLaPrueba != nullptr ? deLaPrueba : "(none)";
        if (sinFugas && nombre == "ASAN_OPTIONS") {
            esperada = (deLaPrueba != nullptr ? deLaPrueba : "") + std::string(":detect_leaks=0");
        }
        EXPECT_EQ(VariableDe(alumnos, nombre), esperada) << nombre;
    }
    EXPECT_EQ(VariableDe(alumnos, "ALUMNOS_AJENA"), "(none)");
    if (caso.parada != Parada::Ninguna) {
        if (caso.parada == Parada::Sigstop) {
            ASSERT_TRUE(Enviar(-trabajo, SIGSTOP));
        } else {
            pty.Teclear("\x1a");
        }
        ASSERT_HASTA(Detenido(alumnos));
        ASSERT_HASTA(pty.Muestra("Stopped"));
        ASSERT_HASTA(pty.Muestra("$ "));
    }
    if (caso.parada == Parada::SegundoPlano) {
        const long long dormidas = ProcesoDe(alumnos).dormidas;
        pty.Teclear("bg\r");
        ASSERT_HASTA(DetenidoOtraVez(alumnos, dormidas));
    }

    pty.Colgar();
    static_cast<void>(pty.Fin());
    EXPECT_HASTA(Acabado(trabajo));
    EXPECT_EQ(estado.Contenido(), "1\n");
    EXPECT_EQ(errores.Contenido(), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
    if (caso.aFichero) {
        EXPECT_EQ(salida.Contenido(), Dialogo(false) + kAviso);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalConShellQueCuelga,
    ::testing::Values(CasoColgarConShell{"Esperando", Parada::Ninguna, false},
                      CasoColgarConShell{"EsperandoConLaSalidaEnUnFichero", Parada::Ninguna, true},
                      CasoColgarConShell{"DetenidoConCtrlZ", Parada::CtrlZ, false},
                      CasoColgarConShell{"DetenidoConCtrlZConLaSalidaEnUnFichero", Parada::CtrlZ, true},
                      CasoColgarConShell{"SeguidoEnSegundoPlano", Parada::SegundoPlano, false},
                      CasoColgarConShell{"SeguidoEnSegundoPlanoConLaSalidaEnUnFichero", Parada::SegundoPlano, true},
                      CasoColgarConShell{"ParadoConSigstop", Parada::Sigstop, false},
                      CasoColgarConShell{"ParadoConSigstopConLaSalidaEnUnFichero", Parada::Sigstop, true}),
    NombreDelCaso<CasoColgarConShell>);

INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShell,
                         ::testing::Values(Bash(), Dash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         NombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConDash, ::testing::Values(Dash()), NombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueRestaura,
                         ::testing::Values(Bash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         NombreDelShell);

}  // namespace
