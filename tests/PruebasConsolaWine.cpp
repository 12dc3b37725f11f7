// The Windows program on a console: Wine's, on a pseudo-terminal, where the command interpreter's
// "pause" shows its prompt, waits for one key, and leaves the terminal's settings as it found them.
//
//   pruebas_consola_wine [gtest options] <expected pause prompt file> wine alumnos.exe
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Consola.h"
#include "Pantalla.h"
#include "Pseudoterminal.h"
#include "Recursos.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string avisoPausa;          // the interpreter's prompt, as the end-to-end cases expect it
std::vector<std::string> orden;  // how to run the program under Wine

// What the program and the console's echo wrote, without what Wine's console adds to draw it on a
// terminal: cursor hiding around every update, erasing the rest of a line, trailing blanks drawn as
// cursor moves, and CR CR LF for each line end. Any other escape sequence is kept, so it shows. Also
// left out: Wine's own line on a failed call to its server, which a process of Wine's may write to the
// terminal as Ctrl+C ends it on a busy machine (a thread still sending while the process is torn
// down); the program neither writes it nor can prevent it.
std::string LoQueSeEscribio(const std::string& pantalla)
{
    const std::string errorDeWine = "wine client error:";
    std::string texto;
    std::size_t i = 0;
    while (i < pantalla.size()) {
        if (pantalla.compare(i, errorDeWine.size(), errorDeWine) == 0) {
            // Up to its line end, or to the end where the process's end cut its writer short.
            const std::size_t fin = pantalla.find("\r\n", i);
            i = fin == std::string::npos ? pantalla.size() : fin + 2;
        } else if (pantalla.compare(i, 6, "\x1b[?25l") == 0 || pantalla.compare(i, 6, "\x1b[?25h") == 0) {
            i += 6;
        } else if (pantalla.compare(i, 3, "\x1b[K") == 0) {
            i += 3;
        } else if (pantalla.compare(i, 3, "\r\r\n") == 0) {
            texto += '\n';
            i += 3;
        } else if (pantalla.compare(i, 2, "\x1b[") == 0) {
            std::size_t fin = i + 2;
            while (fin < pantalla.size() && pantalla[fin] >= '0' && pantalla[fin] <= '9') {
                ++fin;
            }
            if (fin < pantalla.size() && fin > i + 2 && pantalla[fin] == 'C') {
                texto.append(std::stoul(pantalla.substr(i + 2, fin - i - 2)), ' ');
                i = fin + 1;
            } else {
                texto += pantalla[i++];
            }
        } else {
            texto += pantalla[i++];
        }
    }
    return texto;
}

// Wine 8.0 ends a process's other threads with SIGQUIT as it exits, and its handler for it reads
// the thread's segment registers before a thread still starting has set them: the whole process
// then dies by SIGSEGV, the one way a process under Wine ends by it (a fault of the program's own
// is an exception that Wine handles, and the process exits). Ctrl+C starts such a thread (Wine's
// handler of the console's event) in the program and in the pause's interpreter at once; when the
// interpreter ends first, the program's own run goes on to its exit while that thread may still be
// starting. That end is Wine's when Wine's loader had already begun the process's shutdown: the
// program's code had returned from main, with its exit handlers run, and all it wrote was shown.
// 'traza' is what Wine's loader traced, each line headed by the process's and thread's ids, the
// program's first, as it is the first to load.
::testing::AssertionResult CaidaDeWineAlSalir(int estado, const std::string& traza)
{
    if (estado < 0 || !WIFSIGNALED(estado) || WTERMSIG(estado) != SIGSEGV) {
        return ::testing::AssertionFailure() << "wait status " << estado << ", not an end by SIGSEGV";
    }
    const std::string proceso = traza.substr(0, traza.find(':') + 1);
    const std::string cierre = ":trace:module:LdrShutdownProcess";
    for (std::size_t linea = 0; !proceso.empty() && linea < traza.size();) {
        const std::size_t fin = traza.find('\n', linea);
        const std::string texto = traza.substr(linea, fin == std::string::npos ? std::string::npos : fin - linea);
        if (texto.compare(0, proceso.size(), proceso) == 0 && texto.find(cierre) != std::string::npos) {
            return ::testing::AssertionSuccess();
        }
        linea = fin == std::string::npos ? traza.size() : fin + 1;
    }
    const std::size_t cola = traza.size() > 2000 ? traza.size() - 2000 : 0;
    return ::testing::AssertionFailure() << "ended by SIGSEGV before Wine began the process's shutdown; Wine's trace"
                                         << (cola > 0 ? " ends" : "") << ":\n"
                                         << traza.substr(cola);
}

// Which ends the Ctrl+C case takes for Wine's crash at exit: a SIGSEGV of a process whose own loader
// had begun its shutdown, and no other.
struct CasoCaida {
    const char* descripcion;
    int estado;  // the wait status
    const char* traza;
    bool deWine;
};

class CaidaDeWine : public ::testing::TestWithParam<CasoCaida> {};

TEST_P(CaidaDeWine, SoloUnSigsegvTrasElCierreDeSuProcesoEsDeWine)
{
    EXPECT_EQ(static_cast<bool>(CaidaDeWineAlSalir(GetParam().estado, GetParam().traza)), GetParam().deWine);
}

constexpr char kCierre[] = "0024:0028:trace:module:load_dll L\"alumnos.exe\"\n"
                           "0024:0028:trace:module:LdrShutdownProcess ()\n";
INSTANTIATE_TEST_SUITE_P(Casos, CaidaDeWine,
                         ::testing::Values(CasoCaida{"SigsegvTrasElCierre", SIGSEGV, kCierre, true},
                                           CasoCaida{"SalidaNormal", 0, kCierre, false},
                                           CasoCaida{"SigabrtTrasElCierre", SIGABRT, kCierre, false},
                                           CasoCaida{"SigsegvSinTraza", SIGSEGV, "", false},
                                           CasoCaida{"SigsegvAntesDelCierre", SIGSEGV,
                                                     "0024:0028:trace:module:load_dll L\"alumnos.exe\"\n", false},
                                           CasoCaida{"SigsegvTrasElCierreDeOtroProceso", SIGSEGV,
                                                     "0024:0028:trace:module:load_dll L\"alumnos.exe\"\n"
                                                     "0030:0034:trace:module:LdrShutdownProcess ()\n",
                                                     false}),
                         [](const ::testing::TestParamInfo<CasoCaida>& caso) {
                             return std::string(caso.param.descripcion);
                         });

class ConsolaWine : public ::testing::Test {
protected:
    // Takes in what is shown; true once 'texto' has been written after what was already waited for,
    // which it then passes. A condition to wait for.
    bool Escrito(const std::string& texto)
    {
        pty.LeerLoQueHay();
        loEscrito = LoQueSeEscribio(pty.pantalla);
        Aguardado::Anotar("the program", texto, &loEscrito, escrito);
        const std::size_t donde = loEscrito.find(texto, escrito);
        if (donde == std::string::npos) {
            return false;
        }
        escrito = donde + texto.size();
        return true;
    }

    // Types the example's four words, each once its prompt is shown, up to the pause's prompt; the
    // program started by 'como', and 'preparar' run just before it starts.
    void LlegarALaPausa(
        const std::vector<std::string>& como = orden, const std::function<void()>& preparar = [] {})
    {
        pty.Arrancar(como, preparar);
        for (const std::string nombre : {"Luis", "Ana", "Pedro"}) {
            ASSERT_HASTA(Escrito("Intro nombre\n"));
            // Wine's console takes the keys itself once it has turned the terminal's echo and line
            // editing off; typed before that, the terminal would echo them as well.
            ASSERT_HASTA(pty.SinEcoNiEdicion());
            pty.Teclear(nombre + "\r");
            ASSERT_HASTA(Escrito(nombre + "\n"));
        }
        ASSERT_HASTA(Escrito("Introduzca alumno a buscar"));
        pty.Teclear("Ana\r");
        ASSERT_HASTA(Escrito(avisoPausa));
        // The whole screen up to here: the dialogue with each answer's echo, and the prompt after the report.
        EXPECT_EQ(LoQueSeEscribio(pty.pantalla), DialogoConEco() + avisoPausa);
        pty.SigueEsperando();
    }

    // The run has ended with nothing more shown, and the terminal has its settings from before the run.
    int Fin()
    {
        const int estado = pty.Fin();
        EXPECT_EQ(LoQueSeEscribio(pty.pantalla), DialogoConEco() + avisoPausa);
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
        return estado;
    }

    Pseudoterminal pty;
    std::string loEscrito;    // what the program and the echo wrote so far, without what Wine's console adds
    std::size_t escrito = 0;  // where what was already waited for ends in it
};

TEST_F(ConsolaWine, LaPausaEsperaUnaTeclaYTerminaConEstadoCero)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
    pty.Teclear("x");
    EXPECT_TRUE(SalioCon(Fin(), 0));
}

TEST_F(ConsolaWine, CtrlCEnLaPausaTermina)
{
    // Wine's loader traces where the process's end began, to a file of the test's: on the terminal
    // it would be shown among the program's output. The program itself writes nothing to standard
    // error.
    const FicheroTemporal traza("traza-wine");
    std::vector<std::string> conTraza{"env", "WINEDEBUG=+pid,trace+module"};
    conTraza.insert(conTraza.end(), orden.begin(), orden.end());
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa(conTraza, [&traza] { traza.Redirigir(STDERR_FILENO); }));
    pty.Teclear("\x03");
    const int estado = Fin();
    if (!WIFEXITED(estado)) {
        const ::testing::AssertionResult deWine = CaidaDeWineAlSalir(estado, traza.Contenido());
        EXPECT_TRUE(deWine);
        if (deWine) {
            std::cout << "Wine's crash at the process's exit (SIGSEGV), after the program's run had ended\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::cerr << "usage: pruebas_consola_wine [gtest options] <pause prompt file> wine alumnos.exe\n";
        return 2;
    }
    std::ifstream archivo(argv[1], std::ios::binary);
    avisoPausa.assign(std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>());
    if (archivo.bad() || avisoPausa.empty()) {
        std::cerr << "pruebas_consola_wine: cannot read " << argv[1] << '\n';
        return 2;
    }
    orden.assign(argv + 2, argv + argc);
    return RUN_ALL_TESTS();
}
