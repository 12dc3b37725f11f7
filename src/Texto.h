// Shared text rules: field width, bounded copy and the one word read used for every keyboard read.
#ifndef ALUMNOS_TEXTO_H
#define ALUMNOS_TEXTO_H

#include <istream>

// Width in bytes of every text field, terminating NUL included.
const int TAM = 100;

// Copies at most TAM-1 bytes of origen into destino and always terminates it; true when all of origen fit.
bool CopiarTexto(char (&destino)[TAM], const char* origen);

// True when texto (NUL-terminated) has at most TAM-1 bytes; never reads past its first TAM bytes.
bool CabeEnCampo(const char* texto);

// Reads one white-space delimited word into destino, keeping its first TAM-1 bytes and discarding the rest
// of that word, and dropping a UTF-8 byte order mark that begins the input; when no word can be
// read, leaves destino untouched, fails the stream and returns false. A read error marks the stream bad
// (thrown on if the stream is set to throw) and returns false, destino still terminated.
bool LeerPalabra(std::istream& entrada, char (&destino)[TAM]);

#endif
