// The Windows program on a console: Wine's, on a pseudo-terminal, where the command interpreter's
// "pause" shows its prompt, waits for one key, and leaves the terminal's settings as it found them.
//
//   pruebas_consola_wine [gtest options] <expected pause prompt file> wine alumnos.exe
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Consola.h"
#include "Pantalla.h"
#include "Pseudoterminal.h"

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

class ConsolaWine : public ::testing::Test {
protected:
    // Takes in what is shown; true once 'texto' has been written after what was already waited for,
    // which it then passes. A condition to wait for.
    bool Escrito(const std::string& texto)
    {
        pty.LeerLoQueHay();
        const std::size_t donde = LoQueSeEscribio(pty.pantalla).find(texto, escrito);
        if (donde == std::string::npos) {
            return false;
        }
        escrito = donde + texto.size();
        return true;
    }

    // Types the example's four words, each once its prompt is shown, up to the pause's prompt.
    void LlegarALaPausa()
    {
        pty.Arrancar(orden);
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
    std::size_t escrito = 0;
};

TEST_F(ConsolaWine, LaPausaEsperaUnaTeclaYTerminaConEstadoCero)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
    pty.Teclear("x");
    EXPECT_TRUE(SalioCon(Fin(), 0));
}

TEST_F(ConsolaWine, CtrlCEnLaPausaTermina)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
    pty.Teclear("\x03");
    const int estado = Fin();
    EXPECT_TRUE(WIFEXITED(estado)) << estado;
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
