// SPDX-License-Identifier: Apache-2.0
#include "settings/run_log.hpp"

#include "settings/append_line.hpp"

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

namespace FileUtils {
namespace {

using nlohmann::json;

constexpr RunRecord::Ending endings[] = {RunRecord::Ending::completed, RunRecord::Ending::refused,
                                         RunRecord::Ending::stopped, RunRecord::Ending::failed};

std::optional<std::chrono::system_clock::time_point> parse_time(const std::string& text)
{
    std::tm utc{};
    int year = 0;
    int month = 0;
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
        zone != 'Z') {
        return std::nullopt;
    }
    // Days from the civil date (proleptic Gregorian), without timegm, which
    // Windows lacks.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + utc.tm_mday - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    const long long seconds = days * 86400 + utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

} // namespace

void RunRecord::add_left_out(const std::string& path, const std::string& why)
{
    ++left_out_count;
    if (left_out.size() < left_out_kept) {
        left_out.push_back({path, why});
    }
}

const char* ending_name(RunRecord::Ending ending)
{
    switch (ending) {
    case RunRecord::Ending::completed:
        return "completed";
    case RunRecord::Ending::refused:
        return "refused";
    case RunRecord::Ending::stopped:
        return "stopped";
    case RunRecord::Ending::failed:
        return "failed";
    }
    return "";
}

std::string run_log_path(const ConfigLocation& where)
{
    return join_path(where.dir, "runs.jsonl");
}

std::string log_time_text(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string run_line(const RunRecord& record)
{
    json left_out = json::array();
    for (const RunRecord::LeftOut& entry : record.left_out) {
        left_out.push_back({{"path", entry.path}, {"why", entry.why}});
    }
    const json object = {
        {"face", record.face},
        {"started", log_time_text(record.started)},
        {"ended", log_time_text(record.ended)},
        {"left", record.left},
        {"right", record.right},
        {"dry_run", record.dry_run},
        {"ending", ending_name(record.ending)},
        {"failure", record.failure.empty() ? json(nullptr) : json(record.failure)},
        {"files_copied", record.files_copied},
        {"files_up_to_date", record.files_up_to_date},
        {"files_skipped", record.files_skipped},
        {"folders_skipped", record.folders_skipped},
        {"folders_created", record.folders_created},
        {"entries_deleted", record.entries_deleted},
        {"deletions_failed", record.deletions_failed},
        {"entries_versioned", record.entries_versioned},
        {"bytes_copied", record.bytes_copied},
        {"left_out_count", record.left_out_count},
        {"left_out", left_out},
    };
    // Paths that are not valid UTF-8 are written replaced, never refused:
    // the run happened and is logged.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool parse_run_line(const std::string& line, RunRecord& record)
{
    const json object = json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return false;
    }
    try {
        RunRecord read;
        read.face = object.at("face").get<std::string>();
        const auto started = parse_time(object.at("started").get<std::string>());
        const auto ended = parse_time(object.at("ended").get<std::string>());
        if (!started || !ended) {
            return false;
        }
        read.started = *started;
        read.ended = *ended;
        read.left = object.at("left").get<std::string>();
        read.right = object.at("right").get<std::string>();
        read.dry_run = object.value("dry_run", false);
        const std::string ending = object.at("ending").get<std::string>();
        bool known = false;
        for (const RunRecord::Ending each : endings) {
            if (ending == ending_name(each)) {
                read.ending = each;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
        if (const auto failure = object.find("failure"); failure != object.end() && failure->is_string()) {
            read.failure = failure->get<std::string>();
        }
        read.files_copied = object.value("files_copied", std::int64_t{0});
        read.files_up_to_date = object.value("files_up_to_date", std::int64_t{0});
        read.files_skipped = object.value("files_skipped", std::int64_t{0});
        read.folders_skipped = object.value("folders_skipped", std::int64_t{0});
        read.folders_created = object.value("folders_created", std::int64_t{0});
        read.entries_deleted = object.value("entries_deleted", std::int64_t{0});
        read.deletions_failed = object.value("deletions_failed", std::int64_t{0});
        read.entries_versioned = object.value("entries_versioned", std::int64_t{0});
        read.bytes_copied = object.value("bytes_copied", std::uint64_t{0});
        read.left_out_count = object.value("left_out_count", std::int64_t{0});
        if (const auto out = object.find("left_out"); out != object.end() && out->is_array()) {
            for (const json& entry : *out) {
                read.left_out.push_back({entry.at("path").get<std::string>(), entry.at("why").get<std::string>()});
            }
        }
        record = std::move(read);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

std::error_code append_run(const ConfigLocation& where, const RunRecord& record)
{
    std::error_code error;
    std::filesystem::create_directories(to_path(where.dir), error);
    if (error) {
        return error;
    }
    // The whole line in one append, however many runs end at once.
    return append_line(run_log_path(where), run_line(record) + "\n");
}

std::vector<RunRecord> last_runs(const ConfigLocation& where, std::size_t count, std::error_code& error)
{
    error.clear();
    std::vector<RunRecord> runs;
    const std::filesystem::path path = to_path(run_log_path(where));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) {
            error = {errno ? errno : EACCES, std::generic_category()};
        }
        return runs;
    }
    std::deque<RunRecord> last;
    std::string line;
    while (std::getline(in, line)) {
        RunRecord record;
        if (!parse_run_line(line, record)) {
            continue;
        }
        last.push_back(std::move(record));
        if (last.size() > count) {
            last.pop_front();
        }
    }
    if (in.bad()) {
        error = {EIO, std::generic_category()};
    }
    runs.assign(std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
    return runs;
}

} // namespace FileUtils
