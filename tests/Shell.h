// Test fixture: the program run by an interactive shell with job control on a pseudo-terminal, as a
// person at a terminal runs it, and the whole screen the two write.
#ifndef ALUMNOS_PRUEBAS_SHELL_H
#define ALUMNOS_PRUEBAS_SHELL_H

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <termios.h>

// The shell is given the paths in the environment, so that what is typed and what the shell's job
// lines show are the same wherever the build is, a folder with blanks in its name included.
inline const char kOrden[] = "\"$PROGRAMA\"";
inline const char kOrdenAFichero[] = "\"$PROGRAMA\" >\"$SALIDA\"";

// A shell, and how it shows a job that stops: each writes its job lines in its own way.
struct CasoShell {
    const char* nombre;
    std::vector<std::string> orden;
    const char* detenido;           // what it writes when the job stops, up to the job's text
    const char* trabajo;            // the job's text for kOrden
    const char* trabajoAFichero;    // and for kOrdenAFichero
    bool killContinua;              // its kill continues a stopped job, as well as sending SIGTERM
    const char* enSegundoPlano;     // what its 'bg' writes, up to the job's text
    const char* finDeSegundoPlano;  // and after it
    const char* paradoAlLeer;       // what it writes when the job stops at a read, up to the job's text
    const char* paradoConSigstop;   // and when SIGSTOP stops it
    const char* paradoAlEscribir;   // and when SIGTTOU stops it, as on a write or a setting from the background
    bool sigcontBloqueado = false;  // started with SIGCONT blocked, which bash leaves so for its jobs
    bool sigcontIgnorado = false;   // started with SIGCONT ignored, which bash leaves so as well
};

inline CasoShell Bash()
{
    return {"bash",
            {"bash", "--norc", "--noprofile", "--noediting", "-i"},
            "\n[1]+  Stopped                 ",
            "\"$PROGRAMA\"",
            "\"$PROGRAMA\" > \"$SALIDA\"",
            true,
            "[1]+ ",
            " &",
            "\n[1]+  Stopped                 ",
            "\n[1]+  Stopped                 ",
            "\n[1]+  Stopped                 "};
}

// dash puts no settings of its own back when a job stops, so there the program's are all there is.
inline CasoShell Dash()
{
    return {"dash",
            {"dash", "-i"},
            "[1] + Stopped                    ",
            "\"${PROGRAMA}\"",
            "\"${PROGRAMA}\" 1>\"${SALIDA}\"",
            false,
            "[1] ",
            "",
            "[1] + Stopped (tty input)        ",
            "[1] + Stopped (signal)           ",
            "[1] + Stopped (tty output)       "};
}

// A parent may start the program with SIGCONT blocked; the pause lets it in at its wait all the same.
inline CasoShell BashConSigcontBloqueado()
{
    CasoShell caso = Bash();
    caso.nombre = "bashConSigcontBloqueado";
    caso.sigcontBloqueado = true;
    return caso;
}

// Or with SIGCONT ignored, as under 'trap "" CONT': a continue still takes the wait up again.
inline CasoShell BashConSigcontIgnorado()
{
    CasoShell caso = Bash();
    caso.nombre = "bashConSigcontIgnorado";
    caso.sigcontIgnorado = true;
    return caso;
}

// The files a job run at the shell writes: SALIDA names the first, and its shell may write the others
// beside it. They go with the test's fixture, after every process on its terminal has been ended.
struct FicherosDelTrabajo {
    const FicheroTemporal salida{"salida"};
    const FicheroTemporal errores{"salida.errores"};  // what the job's standard error takes
    const FicheroTemporal estado{"salida.estado"};    // the status its shell tells
};

// The sanitizers' options, the one part of the test's environment the program under a shell gets.
inline const char* const kOpcionesDeSanitizadores[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The command that starts 'shell' with no environment but that: the paths, SALIDA naming 'salida', and
// the sanitizers' options the test was given, so that the program runs under them as it does started
// by the test itself. 'sinFugas' leaves the leak check out of them, for a run whose case says why.
inline std::vector<std::string> EnSuEntorno(const CasoShell& shell, const FicheroTemporal& salida,
                                            bool sinFugas = false)
{
    const char* const ruta = std::getenv("PATH");
    std::vector<std::string> orden{"env",
                                   "-i",
                                   std::string("PATH=") + (ruta != nullptr ? ruta : "/usr/bin:/bin"),
                                   "PS1=$ ",
                                   "HISTFILE=",
                                   std::string("PROGRAMA=") + ALUMNOS_PROGRAMA,
                                   "SALIDA=" + salida.ruta};
    for (const std::string nombre : kOpcionesDeSanitizadores) {
        const char* const valor = std::getenv(nombre.c_str());
        const bool apagar = sinFugas && nombre == "ASAN_OPTIONS";
        if (valor != nullptr || apagar) {
            orden.push_back(nombre + "=" + (valor != nullptr ? valor : "") + (apagar ? ":detect_leaks=0" : ""));
        }
    }
    orden.insert(orden.end(), shell.orden.begin(), shell.orden.end());
    return orden;
}

// The shell on the terminal, the program its job. A test builds the whole screen it expects from the
// shell's first prompt, "$ ", on: each helper returns the text it adds to it. A helper that returns
// its text takes its steps in a lambda, which a fatal failure ends as it ends a function returning
// nothing; the text is returned all the same, and the test's ASSERT_NO_FATAL_FAILURE stops there.
class TerminalConShell : public Terminal, public FicherosDelTrabajo, public ::testing::WithParamInterface<CasoShell> {
protected:
    void SetUp() override
    {
        pty.Arrancar(EnSuEntorno(GetParam(), salida),
                     [bloquear = GetParam().sigcontBloqueado, ignorar = GetParam().sigcontIgnorado] {
                         sigset_t continuar;
                         sigemptyset(&continuar);
                         sigaddset(&continuar, SIGCONT);
                         sigprocmask(bloquear ? SIG_BLOCK : SIG_UNBLOCK, &continuar, nullptr);
                         static_cast<void>(std::signal(SIGCONT, ignorar ? SIG_IGN : SIG_DFL));
                     });
        ASSERT_HASTA(pty.Muestra("$ "));
        antes = pty.Ajustes();
        finales = antes;
    }

    // The program is not the test's child; a job that a failed case leaves behind must not outlive it,
    // nor write a file of the test's once the test has removed it.
    void TearDown() override
    {
        pty.Vaciar();
    }

    // Runs the program at the shell's prompt, answered up to its pause.
    std::string LlegarALaPausaDesdeLaShell(Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        trabajo = GetParam().trabajo;
        [this] {
            pty.Teclear(std::string(kOrden) + "\r");
            ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
            programa = pty.PrimerPlano();
            ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
        }();
        return std::string(kOrden) + "\n" + DialogoConEco() + kAviso;
    }

    // Runs the program with its output in the file SALIDA names. The four answers' echo is counted in
    // the screen whenever they are typed: before the first stop.
    std::string EmpezarConLaSalidaEnUnFichero()
    {
        trabajo = GetParam().trabajoAFichero;
        pty.Teclear(std::string(kOrdenAFichero) + "\r");
        return std::string(kOrdenAFichero) + "\nLuis\nAna\nPedro\nAna\n";
    }

    // Ctrl+Z at the pause: the job stops and the shell takes the terminal back as it was.
    std::string DetenerConCtrlZ(Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        [this] {
            pty.Teclear("\x1a");
            ASSERT_HASTA(DetenidoYSabido()) << Describir(programa) << "the terminal serves group " << pty.PrimerPlano();
            ASSERT_HASTA(pty.Muestra("$ "));
            EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
        }();
        return GetParam().detenido + trabajo + "\n$ ";
    }

    // SIGSTOP from outside: the job stops with no word to it, and the shell takes the terminal back.
    std::string DetenerConSigstop(Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        [this] {
            ASSERT_TRUE(Enviar(programa, SIGSTOP));
            ASSERT_HASTA(DetenidoYSabido());
            ASSERT_HASTA(pty.Muestra("$ "));
        }();
        return GetParam().paradoConSigstop + trabajo + "\n$ ";
    }

    // 'bg': the job goes on in the background, as the shell says.
    std::string SeguirEnSegundoPlano()
    {
        pty.Teclear("bg\r");
        return std::string("bg\n") + GetParam().enSegundoPlano + trabajo + GetParam().finDeSegundoPlano + "\n";
    }

    // The shell's line for the job's stop at its read, which it writes once it has learnt of it: before
    // its next prompt, or at a later one.
    std::string ParadoAlLeer() const
    {
        return GetParam().paradoAlLeer + trabajo + "\n";
    }

    // Settings changed at the shell with 'stty', intr set to ^G among them: the ones the terminal is to
    // have from then on.
    std::string CambiarAjustes(const std::string& stty, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        [this, &stty] {
            pty.Teclear(stty + "\r");
            ASSERT_HASTA(pty.Muestra(stty + "\r\n$ "));
            finales = pty.Ajustes();
            ASSERT_EQ(finales.c_cc[VINTR], '\a');
        }();
        return stty + "\n$ ";
    }

    // 'fg': the job is back in front, waiting as before with the wait's settings taken from 'finales';
    // 'aviso' is what it shows then.
    std::string TraerAlPrimerPlano(const std::string& aviso, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        std::string texto = "fg\n" + trabajo + "\n" + aviso;
        [this, &texto] {
            pty.Teclear("fg\r");
            ASSERT_HASTA(pty.Muestra(EnPantalla(texto)));
            ASSERT_HASTA(pty.ConAjustesDeEspera(finales));
            pty.SigueEsperando(programa);
        }();
        return texto;
    }

    // A key ends the wait, and the shell tells the program's status 0, with the terminal's settings
    // 'finales'; 'fin' is what the program shows then.
    std::string TerminarConUnaTecla(const std::string& fin = "\n", Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        [this] {
            pty.Teclear("x");
            ASSERT_HASTA(pty.Muestra("$ "));
            pty.Teclear("echo \"estado=$?\"\r");
            ASSERT_HASTA(pty.Muestra("estado=0\r\n$ "));
            EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
        }();
        return fin + "$ echo \"estado=$?\"\nestado=0\n$ ";
    }

    // The job stopped, and the shell has heard of it: asleep at its prompt again, nothing pending. bash's
    // 'fg' continues only a job it knows has stopped.
    bool DetenidoYSabido() const
    {
        return Detenido(programa) && pty.EsperaEntrada(pty.hijo);
    }

    termios antes{};    // the settings the shell gave the terminal for the program
    termios finales{};  // those it is to have after the program, 'antes' unless changed meanwhile
    pid_t programa = -1;
    std::string trabajo;  // the job's text in the shell's lines
};

// bash and its cases with SIGCONT set aside, which put their own settings back on a stop.
class TerminalConShellQueRestaura : public TerminalConShell {};

// dash, whose 'fg' always continues the job and which puts no settings of its own back on a stop.
class TerminalConDash : public TerminalConShell {
protected:
    // Stopped by SIGSTOP, so that the wait's settings stay in force at dash's prompt, and 'stty' typed
    // there, which that prompt does not echo.
    std::string SttyTrasUnSigstop(const std::string& stty, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        std::string texto;
        [this, &stty, &texto] {
            ASSERT_NO_FATAL_FAILURE(texto += LlegarALaPausaDesdeLaShell());
            ASSERT_NO_FATAL_FAILURE(texto += DetenerConSigstop());
            pty.Teclear(stty + "\r");
            ASSERT_HASTA(pty.Muestra("$ "));
        }();
        return texto + "$ ";
    }

    // Then 'fg' and a key: the wait's settings are taken from 'quedan', which are those left at the end.
    // 'eco' is what the shell shows of the 'fg' typed, with the echo the 'stty' left.
    std::string FgTrasElStty(const termios& quedan, const std::string& eco, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        [this, &quedan] {
            pty.Teclear("fg\r");
            ASSERT_HASTA(pty.Muestra(kAviso));
            ASSERT_HASTA(pty.ConAjustesDeEspera(quedan));
            pty.SigueEsperando(programa);
            pty.Teclear("x");
            ASSERT_HASTA(pty.Muestra("$ "));
            EXPECT_TRUE(MismosAjustes(pty.Ajustes(), quedan));
        }();
        return eco + trabajo + "\n" + kAviso + "\n$ ";
    }
};

// A failed case names its shell, not the bytes of its case.
inline void PrintTo(const CasoShell& caso, std::ostream* salida)
{
    *salida << caso.nombre;
}

// A parameterised case of a shell is named by the shell.
inline std::string NombreDelShell(const ::testing::TestParamInfo<CasoShell>& parametro)
{
    return parametro.param.nombre;
}

#endif
