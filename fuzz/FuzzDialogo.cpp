// One whole run of the program per input, in process, checked against a model of the dialogue:
// whatever the bytes, the output must be exactly the dialogue that the words of the input call for.
// That covers every record being shown whole (a name of at most 99 bytes, its address and grade
// lines intact) and the report agreeing with the list as shown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// The program's main, compiled under this name for the fuzzer.
int alumnos_dialogo();

namespace {

// Standard input over the fuzzer's bytes.
class Bytes : public std::streambuf {
public:
    Bytes(const std::uint8_t* datos, std::size_t largo) : copia(datos, datos + largo)
    {
        setg(copia.data(), copia.data(), copia.data() + copia.size());
    }

private:
    std::vector<char> copia;
};

bool EsBlanco(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first 'cuantas' words of the input, as the program keeps and shows them: at most 99 bytes,
// and, being C text, only up to the first NUL byte; a UTF-8 byte order mark that begins the input
// is none of them.
std::vector<std::string> Palabras(const std::uint8_t* datos, std::size_t largo, std::size_t cuantas)
{
    std::vector<std::string> palabras;
    std::size_t i = 0;
    if (largo >= 3 && datos[0] == 0xEF && datos[1] == 0xBB && datos[2] == 0xBF) {
        i = 3;
    }
    while (palabras.size() < cuantas) {
        while (i < largo && EsBlanco(datos[i])) {
            ++i;
        }
        if (i == largo) {
            break;
        }
        const std::size_t inicio = i;
        while (i < largo && !EsBlanco(datos[i])) {
            ++i;
        }
        std::string palabra(reinterpret_cast<const char*>(datos + inicio), std::min<std::size_t>(i - inicio, 99));
        palabras.push_back(palabra.substr(0, palabra.find('\0')));
    }
    return palabras;
}

std::string Listado(const std::vector<std::string>& nombres)
{
    std::string texto = "\n";
    for (const std::string& nombre : nombres) {
        texto += "\n" + nombre + "\nDireccion:SIN DIRECCION\nNotas:0";
    }
    return texto;
}

std::string DialogoEsperado(const std::uint8_t* datos, std::size_t largo)
{
    std::vector<std::string> palabras = Palabras(datos, largo, 4);
    std::vector<std::string> nombres = palabras;
    nombres.resize(3, "VACIO");

    std::string texto = "Intro nombre\nIntro nombre\nIntro nombre\n" + Listado(nombres);
    // Insertion sort by bytes: stable, and written apart from the program's own exchange sort.
    for (std::size_t i = 1; i < nombres.size(); ++i) {
        for (std::size_t j = i; j > 0 && nombres[j - 1].compare(nombres[j]) > 0; --j) {
            std::swap(nombres[j - 1], nombres[j]);
        }
    }
    texto += Listado(nombres) + "\nIntroduzca alumno a buscar";

    int posicion = -1;
    for (std::size_t i = 0; palabras.size() == 4 && i < nombres.size() && posicion < 0; ++i) {
        if (nombres[i] == palabras[3]) {
            posicion = static_cast<int>(i);
        }
    }
    if (posicion >= 0) {
        texto += "\nAlumno encontrado en posicion: " + std::to_string(posicion);
    } else {
        texto += "\nAlumno no encontrado\n";
    }
    return texto;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // Done once here, as the program's first call to it would otherwise replace the redirected buffers.
    std::ios::sync_with_stdio(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo)
{
    Bytes entrada(datos, largo);
    std::stringbuf salida;
    std::streambuf* entradaPrevia = std::cin.rdbuf(&entrada);
    std::streambuf* salidaPrevia = std::cout.rdbuf(&salida);
    const int estado = alumnos_dialogo();
    std::cin.rdbuf(entradaPrevia);
    std::cout.rdbuf(salidaPrevia);

    const std::string obtenido = salida.str();
    const std::string esperado = DialogoEsperado(datos, largo);
    if (estado != 0 || obtenido != esperado) {
        static_cast<void>(std::fprintf(stderr, "exit status %d\n--- expected ---\n%s\n--- got ---\n%s\n---\n", estado,
                                       esperado.c_str(), obtenido.c_str()));
        std::abort();
    }
    return 0;
}
