#pragma once

#include <QString>

// Passwords the program holds as text. QString shares one buffer among its copies and frees it
// unchanged when the last one goes, which would leave the secret in the heap. A holder keeps a
// buffer of its own (Own) and overwrites it when it is done (Wipe); a buffer still shared is
// only let go, and its last holder overwrites it.
namespace SecretText {

// `text` in a buffer of its own (null stays null, empty stays empty).
QString Own(const QString &text);
// Overwrites the text's buffer (all its capacity) with zeros in place when no other string
// shares it; true when it did. The text keeps its length.
bool Overwrite(QString &text);
// Overwrite, then `text` becomes null.
void Wipe(QString &text);

} // namespace SecretText
