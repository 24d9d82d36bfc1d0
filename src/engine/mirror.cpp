#include "engine/mirror.hpp"

#include "core/compare.hpp"
#include "core/entry_info.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/size_format.hpp"
#include "core/tree_walk.hpp"
#include "core/utf8_path.hpp"
#include "engine/copy_step.hpp"
#include "engine/file_copy.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::ListedEntry;
using FileUtils::Presence;

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string two_decimals(double value)
{
    std::array<char, 400> buffer; // to_chars writes what is read back
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

std::string size_text(std::uint64_t bytes)
{
    return FileUtils::size_format(static_cast<double>(bytes));
}

// Ends the run: a failure outside the guarded file step (creating a folder,
// measuring the left tree, deleting on the right, a single-file copy).
struct RunFailure {
    std::string text;
};

// Ends the run quietly: the window is closing.
struct RunStopped {};

class Mirror {
public:
    Mirror(const std::string& dir1, const std::string& dir2, StatusPanel& panel, const MirrorOptions& options)
        : dir1_(dir1),
          dir2_(dir2),
          panel_(panel),
          log_(options.log != nullptr ? *options.log : std::cout),
          clock_(options.clock ? options.clock : steady_seconds)
    {
    }

    MirrorResult run()
    {
        try {
            if (!FileUtils::is_directory(dir1_)) {
                mirror_single_file();
            } else {
                mirror_tree();
            }
            result_.completed = true;
        } catch (const RunStopped&) {
            return result_;
        } catch (const RunFailure& failure) {
            result_.failure = failure.text;
            panel_.set_action(failure.text);
            panel_.set_status("A l'arrêt");
            panel_.flush();
        }
        panel_.refresh_lists();
        return result_;
    }

private:
    template <typename Operation>
    static void unguarded(Operation&& operation)
    {
        try {
            operation();
        } catch (const std::system_error& error) {
            throw RunFailure{error.what()};
        } catch (const FileUtils::FsError& error) {
            throw RunFailure{error.what()};
        }
    }

    void mirror_single_file()
    {
        unguarded([&] {
            const bool copied = compare_and_copy_files(dir1_, dir2_, panel_);
            ++(copied ? result_.files_copied : result_.files_up_to_date);
        });
    }

    void mirror_tree()
    {
        panel_.set_status("Calculating directory size...");
        panel_.flush();
        unguarded([&] {
            dir_size_ = FileUtils::get_directory_size(dir1_, [this] { return panel_.stop_requested(); });
        });
        if (panel_.stop_requested()) {
            throw RunStopped{};
        }
        panel_.set_status("Transferring files...");
        panel_.set_bar_value(ProgressBar::files, 0);
        panel_.set_bar_value(ProgressBar::size, 0);
        panel_.set_bar_maximum(ProgressBar::size, static_cast<std::int64_t>(dir_size_));
        panel_.flush();
        copy_pass();
        delete_pass();
        release_.drain(); // the run ends with the right drive's space given back
        reset_panel();
    }

    void copy_pass()
    {
        FileUtils::walk_tree(dir1_, [&](const FileUtils::WalkFolder& folder) {
            const std::string target = FileUtils::join_path(dir2_, folder.relative);
            unguarded([&] {
                if (FileUtils::query_entry(target).presence == Presence::absent) {
                    create_folder(target, true);
                }
                for (const ListedEntry& sub : folder.listing.folders) {
                    const std::string path = FileUtils::join_path(target, sub.name);
                    if (FileUtils::query_entry(path).presence == Presence::absent) {
                        create_folder(path, false);
                    }
                }
            });
            const FileUtils::FolderHandle source_folder(folder.path);
            const FileUtils::FolderHandle target_folder(target);
            for (const ListedEntry& file : folder.listing.files) {
                if (panel_.stop_requested()) {
                    throw RunStopped{};
                }
                file_step(source_folder, target_folder, file.name);
            }
            return true;
        });
    }

    static void create_folder(const std::string& path, bool with_parents)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // "D:\Photos/." names the folder itself; the creation calls want it plain.
        const fs::path folder = FileUtils::to_path(path).lexically_normal();
        if (with_parents) {
            fs::create_directories(folder, error);
        } else {
            fs::create_directory(folder, error);
        }
        if (error) {
            throw FileUtils::FsError(error, path);
        }
    }

    // The guarded file step: an operating-system failure skips this file,
    // says so, and the pass goes on.
    void file_step(const FileUtils::FolderHandle& source_folder, const FileUtils::FolderHandle& target_folder,
                   const std::string& name)
    {
        const std::string source = FileUtils::join_path(source_folder.path(), name);
        try {
            const double start = clock_();
            const CopyStep step = copy_if_different(source_folder, target_folder, name, source,
                                                    FileUtils::join_path(target_folder.path(), name), panel_,
                                                    &release_);
            const double elapsed = clock_() - start;
            if (step.copied) {
                total_write_time_ += elapsed;
                total_write_size_ += step.source_size;
                ++total_write_files_;
            } else {
                total_read_time_ += elapsed;
                ++total_read_files_;
            }
            transferred_size_ += step.source_size;
            show_statistics();
        } catch (const FileUtils::FsError& error) {
            skip(source, error.what());
            ++result_.files_skipped;
        } catch (const std::system_error& error) {
            skip(source, error.what());
            ++result_.files_skipped;
        }
    }

    void skip(const std::string& source, const std::string& error)
    {
        last_error_ = "Error with " + source + "\nNo more disk space to copy (" + error + ")";
        panel_.set_action(last_error_);
        log_ << "Skipped: " << source << std::endl;
    }

    void show_statistics()
    {
        const std::int64_t done = total_write_files_ + total_read_files_;
        // Built in one buffer: this runs for every file of the tree.
        std::string text;
        text.reserve(160);
        text.append("Taille totale: ")
            .append(size_text(transferred_size_))
            .append("/")
            .append(size_text(dir_size_))
            .append("\nFichiers totaux: ")
            .append(std::to_string(done))
            .append("/")
            .append(std::to_string(panel_.bar_maximum(ProgressBar::files)))
            .append(" fichiers\n\nVitesse d'écriture: ")
            .append(FileUtils::size_format(static_cast<double>(total_write_size_) / total_write_time_))
            .append("/s\nVitesse de lecture: ")
            .append(two_decimals(static_cast<double>(total_read_files_) / total_read_time_))
            .append(" fichiers/s");
        panel_.set_statistics(text);
        panel_.set_bar_value(ProgressBar::files, done);
        panel_.set_bar_value(ProgressBar::size, static_cast<std::int64_t>(transferred_size_));
        panel_.flush();
        result_.files_copied = total_write_files_;
        result_.files_up_to_date = total_read_files_;
    }

    void delete_pass();
    bool keep_on_right(const std::string& right_folder, const std::string& left_folder,
                       const FileUtils::FolderListing& left_listing,
                       const std::unordered_map<std::string_view, bool>& names, const std::string& name) const;
    bool left_has(const std::string& left_folder, const std::unordered_map<std::string_view, bool>& names,
                  const std::string& name) const;
    void delete_extra(const std::string& path, const char* label);

    void reset_panel()
    {
        panel_.set_status("A l'arrêt");
        // A run that skipped files keeps its last failure in sight.
        panel_.set_action(result_.files_skipped + result_.folders_skipped > 0 ? last_error_ : std::string("\n"));
        panel_.set_statistics("\n\n\n\n");
        panel_.set_bar_value(ProgressBar::files, 0);
        panel_.set_bar_value(ProgressBar::size, 0);
        panel_.flush();
    }

    const std::string& dir1_;
    const std::string& dir2_;
    StatusPanel& panel_;
    std::ostream& log_;
    std::function<double()> clock_;
    MirrorResult result_;
    std::string last_error_;
    StorageRelease release_;

    std::uint64_t dir_size_ = 0;
    std::uint64_t transferred_size_ = 0;
    double total_write_time_ = 1;
    std::uint64_t total_write_size_ = 0;
    std::int64_t total_write_files_ = 0;
    double total_read_time_ = 1;
    std::int64_t total_read_files_ = 0;
};

bool is_within(const std::string& relative, const std::string& folder)
{
    if (folder == ".") {
        return true;
    }
    const char separator = FileUtils::native_style == FileUtils::PathStyle::windows ? '\\' : '/';
    return relative == folder || (relative.size() > folder.size() &&
                                  relative.compare(0, folder.size(), folder) == 0 && relative[folder.size()] == separator);
}

// Whether the left side holds the name. A listed name that is no link is
// there; any other name is asked of the file system (which on Windows finds
// a name that differs only in case), and only a clear "not found" is absence.
bool Mirror::left_has(const std::string& left_folder, const std::unordered_map<std::string_view, bool>& names,
                      const std::string& name) const
{
    const auto listed = names.find(name);
    if (listed != names.end() && !listed->second) {
        return true;
    }
    return FileUtils::query_entry(FileUtils::join_path(left_folder, name)).presence != Presence::absent;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_but_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// A right-hand entry stays unless the left is known to lack it. On a right
// drive that ignores case (a FAT or exFAT disk under Linux), the entry the
// copy pass just used for a left name that differs only in case is that same
// entry on disk: it is the left name's copy, not an extra.
bool Mirror::keep_on_right(const std::string& right_folder, const std::string& left_folder,
                           const FileUtils::FolderListing& left_listing,
                           const std::unordered_map<std::string_view, bool>& names, const std::string& name) const
{
    if (left_has(left_folder, names, name)) {
        return true;
    }
    const std::string entry = FileUtils::join_path(right_folder, name);
    for (const auto* group : {&left_listing.folders, &left_listing.files}) {
        for (const ListedEntry& left : *group) {
            if (left.name != name && same_but_case(left.name, name) &&
                FileUtils::same_file(FileUtils::join_path(right_folder, left.name), entry)) {
                return true;
            }
        }
    }
    return false;
}

void Mirror::delete_extra(const std::string& path, const char* label)
{
    unguarded([&] { remove_entry(path, &release_); });
    ++result_.entries_deleted;
    panel_.set_action(std::string(label) + path);
    panel_.flush();
}

void Mirror::delete_pass()
{
    std::vector<std::string> untouchable; // right folders below which nothing may be deleted
    FileUtils::walk_tree(dir2_, [&](const FileUtils::WalkFolder& folder) {
        if (panel_.stop_requested()) {
            throw RunStopped{};
        }
        for (const std::string& skipped : untouchable) {
            if (is_within(folder.relative, skipped)) {
                return true;
            }
        }
        // A link or junction on the right (the item itself included) is never
        // entered to delete: what it names lies outside the copy.
        if (FileUtils::is_link_or_junction(folder.path)) {
            untouchable.push_back(folder.relative);
            return true;
        }
        const std::string left_folder = FileUtils::join_path(dir1_, folder.relative);
        std::error_code error;
        const auto left_listing = FileUtils::list_folder(left_folder, &error);
        if (!left_listing) {
            // Unplugged or unreadable: nothing here is known to be absent, so
            // nothing is deleted, and the run says so.
            untouchable.push_back(folder.relative);
            skip(left_folder, FileUtils::FsError(error, left_folder).what());
            ++result_.folders_skipped;
            return true;
        }
        std::unordered_map<std::string_view, bool> names;
        for (const auto* group : {&left_listing->folders, &left_listing->files}) {
            for (const ListedEntry& entry : *group) {
                names.emplace(entry.name, entry.link);
            }
        }
        for (const ListedEntry& file : folder.listing.files) {
            if (!keep_on_right(folder.path, left_folder, *left_listing, names, file.name)) {
                delete_extra(FileUtils::join_path(folder.path, file.name), "Deleting ");
            }
        }
        for (const ListedEntry& sub : folder.listing.folders) {
            if (!keep_on_right(folder.path, left_folder, *left_listing, names, sub.name)) {
                delete_extra(FileUtils::join_path(folder.path, sub.name), "Deleting directory ");
            }
        }
        return true;
    });
}

} // namespace

MirrorResult sync_directories(const std::string& dir1, const std::string& dir2, StatusPanel& panel,
                              const MirrorOptions& options)
{
    return Mirror(dir1, dir2, panel, options).run();
}

} // namespace FileSync
