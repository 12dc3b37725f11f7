// The program on a pseudo-terminal: the pause shows its prompt on the report's line, waits for one
// key with echo off, and leaves the terminal's settings exactly as it found them, however it ends.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Consola.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";

bool MismosAjustes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What a terminal shows of a text: each line end as CR LF, as its ordinary output settings make it.
std::string EnPantalla(const std::string& texto)
{
    std::string pantalla;
    for (char c : texto) {
        if (c == '\n') {
            pantalla += '\r';
        }
        pantalla += c;
    }
    return pantalla;
}

// The program started on a fresh pseudo-terminal, with the terminal's ordinary settings (echo,
// line editing, signals from the keyboard). Everything it shows is gathered in 'pantalla'.
class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&maestro, &esclavo, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
        ASSERT_EQ(tcgetattr(esclavo, &iniciales), 0);
        hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            close(maestro);
            setsid();
            ioctl(esclavo, TIOCSCTTY, 0);
            dup2(esclavo, STDIN_FILENO);
            dup2(esclavo, STDOUT_FILENO);
            dup2(esclavo, STDERR_FILENO);
            if (esclavo > STDERR_FILENO) {
                close(esclavo);
            }
            execl(ALUMNOS_PROGRAMA, ALUMNOS_PROGRAMA, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    void TearDown() override
    {
        if (hijo > 0 && !terminado) {
            kill(hijo, SIGKILL);
            waitpid(hijo, nullptr, 0);
        }
        close(maestro);
        close(esclavo);
    }

    // Reads what the program shows until 'texto' appears after what was already waited for;
    // false if it does not within 'limite'.
    bool Esperar(const std::string& texto, std::chrono::milliseconds limite = std::chrono::seconds(20))
    {
        const auto hasta = std::chrono::steady_clock::now() + limite;
        for (;;) {
            const std::size_t donde = pantalla.find(texto, cursor);
            if (donde != std::string::npos) {
                cursor = donde + texto.size();
                return true;
            }
            const auto queda =
                std::chrono::duration_cast<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
            if (queda.count() <= 0 || !Leer(static_cast<int>(queda.count()))) {
                return false;
            }
        }
    }

    bool Leer(int milisegundos)
    {
        pollfd pf{maestro, POLLIN, 0};
        if (poll(&pf, 1, milisegundos) <= 0) {
            return false;
        }
        char bytes[4096];
        const ssize_t n = read(maestro, bytes, sizeof bytes);
        if (n <= 0) {
            return false;
        }
        pantalla.append(bytes, static_cast<std::size_t>(n));
        return true;
    }

    void Teclear(const std::string& teclas)
    {
        ASSERT_EQ(write(maestro, teclas.data(), teclas.size()), static_cast<ssize_t>(teclas.size()));
    }

    // Answers each prompt as a person would, one line after the other, up to the pause.
    void LlegarALaPausa()
    {
        for (const std::string nombre : {"Luis", "Ana", "Pedro"}) {
            ASSERT_TRUE(Esperar("Intro nombre\r\n")) << pantalla;
            Teclear(nombre + "\r");
            ASSERT_TRUE(Esperar(nombre + "\r\n")) << pantalla;
        }
        ASSERT_TRUE(Esperar("Introduzca alumno a buscar")) << pantalla;
        Teclear("Ana\r");
        ASSERT_TRUE(Esperar(kAviso)) << pantalla;
    }

    // The terminal's settings are the ones it had before the program started.
    void ComprobarAjustesIniciales()
    {
        termios ahora{};
        ASSERT_EQ(tcgetattr(esclavo, &ahora), 0);
        EXPECT_TRUE(MismosAjustes(ahora, iniciales));
    }

    // Waits for the program's end and returns its wait status.
    int Fin()
    {
        int estado = 0;
        for (int i = 0; i < 200; ++i) {
            const pid_t r = waitpid(hijo, &estado, WNOHANG);
            if (r == hijo) {
                terminado = true;
                return estado;
            }
            Leer(100);
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    int maestro = -1;
    int esclavo = -1;
    termios iniciales{};
    pid_t hijo = -1;
    bool terminado = false;
    std::string pantalla;
    std::size_t cursor = 0;
};

TEST_F(Terminal, LaPausaEsperaUnaTeclaSinEcoYDejaElTerminalComoEstaba)
{
    LlegarALaPausa();

    // Still there, waiting, with echo and line editing off while it waits.
    EXPECT_FALSE(Leer(300)) << pantalla;
    EXPECT_EQ(waitpid(hijo, nullptr, WNOHANG), 0);
    termios durante{};
    ASSERT_EQ(tcgetattr(esclavo, &durante), 0);
    EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0U);

    Teclear("x");
    const int estado = Fin();
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);

    // The whole screen: the echo of each answer, the dialogue, the prompt on the report's line, no
    // echo of the key, and the line ended.
    const std::string esperado =
        EnPantalla("Intro nombre\nLuis\nIntro nombre\nAna\nIntro nombre\nPedro\n\n" + Ficha("Luis") + Ficha("Ana") +
                   Ficha("Pedro") + "\n" + Ficha("Ana") + Ficha("Luis") + Ficha("Pedro") +
                   "\nIntroduzca alumno a buscarAna\n" + "\nAlumno encontrado en posicion: 0" + kAviso + "\n");
    EXPECT_EQ(pantalla, esperado);
    ComprobarAjustesIniciales();
}

TEST_F(Terminal, UnaFlechaEsUnaSolaPulsacionYNoDejaBytesPendientes)
{
    LlegarALaPausa();
    Teclear("\x1b[A");
    const int estado = Fin();
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    int pendientes = -1;
    ASSERT_EQ(ioctl(esclavo, FIONREAD, &pendientes), 0);
    EXPECT_EQ(pendientes, 0);
    ComprobarAjustesIniciales();
}

struct CasoSenal {
    const char* descripcion;
    const char* teclas;  // sent from the keyboard, or empty to send 'senal' with kill
    int senal;
};

class TerminalInterrumpido : public Terminal, public ::testing::WithParamInterface<CasoSenal> {};

TEST_P(TerminalInterrumpido, UnaSenalDuranteLaPausaDejaElTerminalComoEstaba)
{
    const CasoSenal& caso = GetParam();
    LlegarALaPausa();
    EXPECT_FALSE(Leer(100));
    if (caso.teclas[0] != '\0') {
        Teclear(caso.teclas);
    } else {
        ASSERT_EQ(kill(hijo, caso.senal), 0);
    }
    const int estado = Fin();
    // The signal still ends the program the way it always does.
    ASSERT_TRUE(WIFSIGNALED(estado)) << estado;
    EXPECT_EQ(WTERMSIG(estado), caso.senal);
    ComprobarAjustesIniciales();
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalInterrumpido,
                         ::testing::Values(CasoSenal{"CtrlC", "\x03", SIGINT}, CasoSenal{"SIGTERM", "", SIGTERM},
                                           CasoSenal{"SIGHUP", "", SIGHUP}),
                         [](const ::testing::TestParamInfo<CasoSenal>& info) {
                             return std::string(info.param.descripcion);
                         });

}  // namespace
