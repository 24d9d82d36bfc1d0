// SPDX-License-Identifier: Apache-2.0
#include "ui/mass_change.hpp"

namespace {

std::string files(std::int64_t count)
{
    return std::to_string(count) + (count <= 1 ? " fichier" : " fichiers");
}

} // namespace

Question mass_change_question(const FileSync::PlannedChange& change, const std::string& copy)
{
    std::string text = "Cette synchronisation supprimerait " + files(change.files_deleted) + " et en remplacerait " +
                       std::to_string(change.files_replaced) + " sur les " + files(change.right_files) +
                       " de la copie " + copy + ".\n";
    text += change.versions ? "Les fichiers supprimés ou remplacés seront gardés dans les versions."
                            : "Les fichiers supprimés ou remplacés seront perdus.";
    text += "\nSi le dossier de gauche n'est pas celui que vous vouliez, annulez.";
    return {"Beaucoup de changements", text, "Continuer", "Annuler"};
}
