// SPDX-License-Identifier: Apache-2.0
#pragma once

class QCoreApplication;

// Installs Qt's own French texts (qtbase_fr, from Qt's translations folder)
// on `application`, so the folder dialog speaks the window's language.
// Returns false when the translation is not there: Qt's English remains.
bool install_french_qt_texts(QCoreApplication& application);
