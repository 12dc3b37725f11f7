// A test program of the Linux tests' own main, run by tests/Informes.cmake to check what that main
// shows of a failed test, of a skipped one and of a passed one, and what it keeps.
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Informes, FallaDosVeces)
{
    ADD_FAILURE() << "primer fallo";
    ADD_FAILURE() << "segundo fallo";
}

TEST(Informes, FallaConUnInformeLargo)
{
    std::string largo;
    for (int i = 1; i <= 24; ++i) {
        largo += "linea " + std::to_string(i) + "\n";
    }
    ADD_FAILURE() << largo;
}

TEST(Informes, SeSalta)
{
    GTEST_SKIP() << "razon del salto";
}

TEST(Informes, Pasa)
{
}

}  // namespace
