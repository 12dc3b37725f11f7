// The Linux test programs' main: googletest's run. Where ALUMNOS_INFORMES names a folder (as CTest's
// runs do), a failed test shows its first failure alone, cut to a screen, and keeps all of its failures
// whole in a file of that folder that it names: CTest runs many tests side by side, and a page of
// output for each failure would push the first, clearest one off the screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How many lines of a failure are shown; the rest are in the test's file.
constexpr int kLineas = 20;

// A failure or a skip as googletest reports it: where, then its message.
std::string Texto(const ::testing::TestPartResult& resultado)
{
    std::string texto;
    if (resultado.file_name() != nullptr) {
        texto = std::string(resultado.file_name()) + ":" + std::to_string(resultado.line_number()) + ": ";
    }
    texto += resultado.skipped() ? "Skipped\n" : "Failure\n";
    texto += resultado.message();
    if (texto.back() != '\n') {
        texto += '\n';
    }
    return texto;
}

// The first 'lineas' lines of 'texto', and a line saying how many more there were.
std::string Primeras(const std::string& texto, int lineas)
{
    std::size_t fin = 0;
    for (int i = 0; i < lineas && fin < texto.size(); ++i) {
        fin = texto.find('\n', fin);
        fin = fin == std::string::npos ? texto.size() : fin + 1;
    }
    if (fin >= texto.size()) {
        return texto;
    }
    int mas = 0;
    for (std::size_t i = fin; i < texto.size(); ++i) {
        mas += texto[i] == '\n' ? 1 : 0;
    }
    return texto.substr(0, fin) + "... (" + std::to_string(mas) + " more lines)\n";
}

class Informes : public ::testing::EmptyTestEventListener {
public:
    explicit Informes(std::string carpeta) : destino(std::move(carpeta))
    {
    }

private:
    void OnTestStart(const ::testing::TestInfo& /*prueba*/) override
    {
        fallos.clear();
    }

    void OnTestPartResult(const ::testing::TestPartResult& resultado) override
    {
        if (resultado.skipped()) {
            static_cast<void>(std::fputs(Texto(resultado).c_str(), stdout));
        } else if (resultado.failed()) {
            fallos.push_back(Texto(resultado));
        }
    }

    void OnTestEnd(const ::testing::TestInfo& prueba) override
    {
        std::string nombre = std::string(prueba.test_suite_name()) + "." + prueba.name();
        std::string fichero = nombre;
        std::replace(fichero.begin(), fichero.end(), '/', '-');
        fichero = destino + "/" + fichero + ".txt";
        if (fallos.empty()) {
            // A file from a failed run before, which no longer tells anything.
            static_cast<void>(std::remove(fichero.c_str()));
            // The line by which CTest tells a skip from a pass.
            if (prueba.result()->Skipped()) {
                static_cast<void>(std::fputs(("[  SKIPPED ] " + nombre + "\n").c_str(), stdout));
            }
            return;
        }
        std::error_code sinCarpeta;
        std::filesystem::create_directories(destino, sinCarpeta);
        std::ofstream todos(fichero, std::ios::binary | std::ios::trunc);
        for (const std::string& fallo : fallos) {
            todos << fallo << "\n";
        }
        todos.close();
        std::string texto = Primeras(fallos.front(), kLineas) + "[  FAILED  ] " + nombre + ": " +
                            std::to_string(fallos.size()) + (fallos.size() == 1 ? " failure" : " failures") +
                            (todos ? ", whole in " + fichero : ", and " + fichero + " could not be written") + "\n";
        static_cast<void>(std::fputs(texto.c_str(), stdout));
        static_cast<void>(std::fflush(stdout));
    }

    const std::string destino;        // the folder where each failed test's file goes
    std::vector<std::string> fallos;  // the test's failures so far, each whole
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* const carpeta = std::getenv("ALUMNOS_INFORMES");
    if (carpeta != nullptr && *carpeta != '\0') {
        ::testing::TestEventListeners& oyentes = ::testing::UnitTest::GetInstance()->listeners();
        delete oyentes.Release(oyentes.default_result_printer());
        oyentes.Append(new Informes(carpeta));
    }
    return RUN_ALL_TESTS();
}
