#include "ui/root_names.hpp"

#include "core/entry_info.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <filesystem>

std::vector<std::string> root_names(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(FileUtils::to_path(root), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = FileUtils::to_utf8(it->path().filename());
        if (FileUtils::is_directory(FileUtils::join_path(root, name))) {
            name += '/';
        }
        names.push_back(std::move(name));
    }
    return names;
}
