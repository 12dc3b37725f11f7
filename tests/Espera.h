// Test helper: the one way a test waits for a condition, when it gives up, what a failed wait reports, and
// at which line.
#ifndef ALUMNOS_PRUEBAS_ESPERA_H
#define ALUMNOS_PRUEBAS_ESPERA_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// How long a condition waited for may take before the test gives up on it: only how long a broken run
// takes to fail, so generous enough that no busy machine outlasts it.
constexpr std::chrono::milliseconds kLimite = std::chrono::seconds(60);

// What a wait does between two looks at its condition when it has nothing better to do.
inline void UnMomento()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Bytes as a C string literal would write them: control bytes, the backslash and bytes beyond ASCII
// escaped, so that what a terminal was sent or showed can be read exactly.
inline std::string Escapado(const std::string& bytes)
{
    std::string texto;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            texto += "\\r";
        } else if (c == '\n') {
            texto += "\\n";
        } else if (c == '\t') {
            texto += "\\t";
        } else if (c == '\x1b') {
            texto += "\\e";
        } else if (c == '\\') {
            texto += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[5];
            static_cast<void>(std::snprintf(hex, sizeof hex, "\\x%02x", byte));
            texto += hex;
        } else {
            texto += c;
        }
    }
    return texto;
}

// A screen for a report: its size, then each of its lines escaped on a line of its own.
// The lines of 'texto', each with its line end, the last one without where it has none; the first
// 'maximo' of them.
inline std::vector<std::string> Lineas(const std::string& texto, std::size_t maximo = SIZE_MAX)
{
    std::vector<std::string> todas;
    for (std::size_t desde = 0; desde < texto.size() && todas.size() < maximo;) {
        const std::size_t fin = std::min(texto.find('\n', desde), texto.size() - 1);
        todas.push_back(texto.substr(desde, fin + 1 - desde));
        desde = fin + 1;
    }
    return todas;
}

inline std::string EscapadoPorLineas(const std::string& pantalla)
{
    std::string texto = "(" + std::to_string(pantalla.size()) + " bytes):\n";
    for (const std::string& linea : Lineas(pantalla)) {
        texto += "  " + Escapado(linea) + "\n";
    }
    return texto;
}

// A line escaped, with a blank at its end escaped too, which would not show.
inline std::string LineaEscapada(const std::string& linea)
{
    std::string texto = Escapado(linea);
    if (!texto.empty() && texto.back() == ' ') {
        texto.replace(texto.size() - 1, 1, "\\x20");
    }
    return texto;
}

// For each pair of places in 'a' and 'b', how many lines the longest run common to what follows them
// in each holds.
inline std::vector<std::vector<int>> LineasComunes(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::vector<int>> comun(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            comun[i][j] = a[i] == b[j] ? comun[i + 1][j + 1] + 1 : std::max(comun[i + 1][j], comun[i][j + 1]);
        }
    }
    return comun;
}

// The steps of a comparison of lines, a line each, its mark first, as Diferencias writes them.
inline std::string PasosEscritos(const std::vector<std::pair<char, std::string>>& pasos)
{
    std::string texto;
    // Of a run of lines only one side has, the first 8: the awaited ones, after them, stay on the
    // first screen of a report.
    std::size_t enLaRacha = 0;
    for (std::size_t k = 0; k < pasos.size(); ++k) {
        const auto cerca = [&pasos, k](std::size_t d) {
            return (k >= d && pasos[k - d].first != ' ') || (k + d < pasos.size() && pasos[k + d].first != ' ');
        };
        enLaRacha = k > 0 && pasos[k].first != ' ' && pasos[k].first == pasos[k - 1].first ? enLaRacha + 1 : 0;
        if (enLaRacha >= 8) {
            if (enLaRacha == 8) {
                texto += std::string(1, pasos[k].first) + " ...\n";
            }
        } else if (pasos[k].first != ' ' || cerca(1) || cerca(2)) {
            texto += std::string(1, pasos[k].first) + " " + LineaEscapada(pasos[k].second) + "\n";
        } else if (texto.size() < 4 || texto.compare(texto.size() - 4, 4, "...\n") != 0) {
            texto += "...\n";
        }
    }
    return texto;
}

// The lines of 'hubo' against those of 'esperado', each escaped on a line of its own: "  " before a
// line both have, "- " before one only 'hubo' has, "+ " before one only 'esperado' has; of the lines
// both have, only the two around each difference are kept.
inline std::string Diferencias(const std::string& hubo, const std::string& esperado)
{
    // The table of common lines grows with the product of the two counts: a screen's worth each is
    // what a report needs.
    const std::vector<std::string> a = Lineas(hubo, 2000);
    const std::vector<std::string> b = Lineas(esperado, 2000);
    const std::vector<std::vector<int>> comun = LineasComunes(a, b);
    std::vector<std::pair<char, std::string>> pasos;
    for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            pasos.emplace_back(' ', a[i++]);
            ++j;
        } else if (i < a.size() && (j == b.size() || comun[i + 1][j] >= comun[i][j + 1])) {
            pasos.emplace_back('-', a[i++]);
        } else {
            pasos.emplace_back('+', b[j++]);
        }
    }
    return PasosEscritos(pasos);
}

// What a wait hopes for, for its report: a reader's text, noted by the condition that looks for it,
// and forgotten as the next wait begins.
class Aguardado {
public:
    // 'nombre' is to show 'texto' after 'cursor' of 'pantalla', which lives until the report is made.
    static void Anotar(const char* nombre, const std::string& texto, const std::string* pantalla, std::size_t cursor)
    {
        Uno() = {nombre, texto, pantalla, cursor, ""};
    }

    // Something else is awaited, and 'descripcion' says what and how it stands.
    static void Anotar(const std::string& descripcion)
    {
        Uno() = {"", "", nullptr, 0, descripcion};
    }

    static void Olvidar()
    {
        Uno() = Nota();
    }

    // The text awaited and what came instead, line by line, or what else was awaited; empty if nothing
    // was noted.
    static std::string Informe()
    {
        const Nota& nota = Uno();
        if (nota.pantalla == nullptr) {
            return nota.descripcion.empty() ? "" : nota.descripcion + "\n";
        }
        return std::string(nota.nombre) + " to show the lines marked +, after what was already waited for; " +
               "what it showed instead is marked -:\n" +
               Diferencias(nota.pantalla->substr(std::min(nota.cursor, nota.pantalla->size())), nota.texto);
    }

private:
    struct Nota {
        const char* nombre = "";
        std::string texto;
        const std::string* pantalla = nullptr;
        std::size_t cursor = 0;
        std::string descripcion;
    };

    static Nota& Uno()
    {
        static Nota nota;
        return nota;
    }
};

// How the processes that a wait depends on stand, as one of their watchers sees them.
struct Quietud {
    bool quietos = false;   // none can act of its own accord: each has ended, is stopped, or waits for input
    bool acabados = false;  // and each has ended
    std::string marca;      // changes whenever one of them has run since the last look
    std::string fin;        // how they ended, once each has
};

// The watchers of the processes that can still change what a wait looks at, each kept by whoever
// started them. A wait gives up at once when all of them stand still: what it waits for can no longer
// come, and waiting out the limit would only make a failure slow.
class Vigilancia {
public:
    // 'mirar' tells how the processes of 'dueno' stand, until Baja(dueno).
    static void Alta(const void* dueno, std::function<Quietud()> mirar)
    {
        Todos().emplace_back(dueno, std::move(mirar));
    }

    static void Baja(const void* dueno)
    {
        auto& todos = Todos();
        todos.erase(std::remove_if(todos.begin(), todos.end(), [dueno](const auto& uno) { return uno.first == dueno; }),
                    todos.end());
    }

    // How they all stand: still only if each is, and with none there nothing is known to be still.
    static Quietud Mirar()
    {
        Quietud todos;
        todos.quietos = !Todos().empty();
        todos.acabados = todos.quietos;
        for (const auto& [dueno, mirar] : Todos()) {
            const Quietud una = mirar();
            todos.quietos = todos.quietos && una.quietos;
            todos.acabados = todos.acabados && una.acabados;
            todos.marca += una.marca + ";";
            todos.fin += (todos.fin.empty() || una.fin.empty() ? "" : "; ") + una.fin;
        }
        return todos;
    }

    // Why the last wait that gave up early did, for its report; empty if it ran to its limit.
    static std::string& Razon()
    {
        static std::string razon;
        return razon;
    }

private:
    static std::vector<std::pair<const void*, std::function<Quietud()>>>& Todos()
    {
        static std::vector<std::pair<const void*, std::function<Quietud()>>> todos;
        return todos;
    }
};

// How long every process watched must have stood still, not having run at all, before a wait takes it
// that nothing more will come: what a terminal shows of a write, or does with a key typed, is carried
// by the kernel after the writer has gone back to sleep, which on a busy machine takes a moment.
constexpr std::chrono::milliseconds kQuietos = std::chrono::seconds(3);
// The same once every one of them has ended: then only what they wrote last is still on its way.
constexpr std::chrono::milliseconds kAcabados = std::chrono::seconds(1);
// How often a wait looks at them: a look reads /proc, which on a busy machine takes a good part of
// this, and a test that answers the program at once must not be held up by it.
constexpr std::chrono::milliseconds kEntreMiradas = std::chrono::milliseconds(250);

// Why a wait gives up on processes that stand as 'quietud' says.
inline std::string RazonDeRendirse(const Quietud& quietud)
{
    if (quietud.acabados) {
        return "the program had ended" + (quietud.fin.empty() ? "" : ": " + quietud.fin);
    }
    return "every process started on the terminal had been waiting for input for " +
           std::to_string(kQuietos.count() / 1000) + " s";
}

// Waits until 'condicion' holds, doing 'mientras' between looks; false if it does not within 'limite',
// or once the processes watched have stood still for kQuietos (kAcabados) with the condition still false.
inline bool Hasta(const std::function<bool()>& condicion, const std::function<void()>& mientras = UnMomento,
                  std::chrono::milliseconds limite = kLimite)
{
    Aguardado::Olvidar();
    Vigilancia::Razon().clear();
    // A test that goes on after a fatal failure in a helper it called waits for nothing more.
    if (::testing::Test::HasFatalFailure()) {
        Vigilancia::Razon() = "an assertion of the test had already failed";
        return false;
    }
    const auto inicio = std::chrono::steady_clock::now();
    auto proximaMirada = inicio + kEntreMiradas;
    auto quietosDesde = inicio;
    std::string marca;
    bool quietos = false;
    while (!condicion()) {
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora > inicio + limite) {
            return false;
        }
        // A look at the processes reads /proc, so it is not taken at every turn.
        if (ahora >= proximaMirada) {
            proximaMirada = ahora + kEntreMiradas;
            const Quietud quietud = Vigilancia::Mirar();
            if (!quietud.quietos || !quietos || quietud.marca != marca) {
                quietos = quietud.quietos;
                marca = quietud.marca;
                quietosDesde = ahora;
            } else if (ahora - quietosDesde >= (quietud.acabados ? kAcabados : kQuietos)) {
                mientras();
                if (condicion()) {
                    return true;
                }
                Vigilancia::Razon() = RazonDeRendirse(quietud);
                return false;
            }
        }
        mientras();
    }
    return true;
}

// The last steps a test took towards the program (keys, signals, starts, hang-ups), with their times
// since its first, for the report of a wait that fails.
class Bitacora {
public:
    // Notes 'paso' as taken now; the first of a test starts its clock.
    static void Anotar(const std::string& paso)
    {
        Bitacora& bitacora = Una();
        const auto* const prueba = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string nombre =
            prueba != nullptr ? std::string(prueba->test_suite_name()) + "." + prueba->name() : "";
        if (nombre != bitacora.prueba) {
            bitacora = Bitacora();
            bitacora.prueba = nombre;
        }
        if (bitacora.pasos.size() == kPasos) {
            bitacora.pasos.pop_front();
        }
        bitacora.pasos.emplace_back(std::chrono::steady_clock::now() - bitacora.inicio, paso);
    }

    // The steps noted, a line each with its time.
    static std::string Pasos()
    {
        std::string texto;
        for (const auto& [cuando, paso] : Una().pasos) {
            char segundos[32];
            static_cast<void>(
                std::snprintf(segundos, sizeof segundos, "  +%.3f s  ", std::chrono::duration<double>(cuando).count()));
            texto += segundos + paso + "\n";
        }
        return texto;
    }

private:
    static constexpr std::size_t kPasos = 16;  // how many of the last are kept

    static Bitacora& Una()
    {
        static Bitacora bitacora;
        return bitacora;
    }

    std::string prueba;
    std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
    std::deque<std::pair<std::chrono::steady_clock::duration, std::string>> pasos;
};

// What each reader alive has taken in so far, by its name, for the same report.
class Pantallas {
public:
    // A reader's screen, to be shown as 'nombre' until its reader goes.
    static void Alta(const std::string* pantalla, const char* nombre)
    {
        Todas().emplace_back(pantalla, nombre);
    }

    // That reader goes.
    static void Baja(const std::string* pantalla)
    {
        auto& todas = Todas();
        todas.erase(
            std::remove_if(todas.begin(), todas.end(), [pantalla](const auto& una) { return una.first == pantalla; }),
            todas.end());
    }

    // Each screen escaped, a line of the report for each line it shows.
    static std::string Mostradas()
    {
        std::string texto;
        for (const auto& [pantalla, nombre] : Todas()) {
            texto += std::string(nombre) + " shows " + EscapadoPorLineas(*pantalla);
        }
        return texto;
    }

private:
    static std::vector<std::pair<const std::string*, const char*>>& Todas()
    {
        static std::vector<std::pair<const std::string*, const char*>> todas;
        return todas;
    }
};

// A line of a source file. Defaulted as a helper's last parameter, it is the line that calls the helper.
struct Lugar {
    explicit Lugar(const char* en = __builtin_FILE(), int enLaLinea = __builtin_LINE()) : fichero(en), linea(enLaLinea)
    {
    }

    const char* fichero;
    int linea;
};

// While it lives, a failure in a helper also names the line that called it, the test's own, through
// GoogleTest's trace. A helper that waits or checks opens one first, with its caller's line.
class Llamada {
public:
    explicit Llamada(const Lugar& lugar) : traza(lugar.fichero, lugar.linea, "the test's line")
    {
    }

    // Declared, so that a checker sees that the object is held for what its end does.
    ~Llamada() = default;
    Llamada(const Llamada&) = delete;
    Llamada& operator=(const Llamada&) = delete;

private:
    const ::testing::ScopedTrace traza;
};

// The report of a wait for 'condicion' that did not come: what it hoped for, as text where the
// condition named it, why it gave up, and what came instead.
inline std::string Informe(const char* condicion)
{
    const std::string texto = Aguardado::Informe();
    const std::string aguardado = texto.empty() ? std::string(condicion) + "\n" : texto;
    const std::string razon =
        Vigilancia::Razon().empty()
            ? "waited " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLimite).count()) +
                  " s in vain"
            : "gave up waiting (" + Vigilancia::Razon() + ")";
    return razon + ", for: " + aguardado + Pantallas::Mostradas() + "last steps sent:\n" + Bitacora::Pasos();
}

// A test's waits: each fails the test with the report unless its condition comes to hold within the
// limit; more may be added with <<, as to an assertion.
#define ASSERT_HASTA(condicion)                                                                                        \
    if (Hasta([&] { return static_cast<bool>(condicion); })) {                                                         \
    } else                                                                                                             \
        FAIL() << Informe(#condicion)
#define EXPECT_HASTA(condicion)                                                                                        \
    if (Hasta([&] { return static_cast<bool>(condicion); })) {                                                         \
    } else                                                                                                             \
        ADD_FAILURE() << Informe(#condicion)

#endif
