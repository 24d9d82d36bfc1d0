#include "window_fixture.hpp"

#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/side.hpp"

#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

WindowFixture::WindowFixture()
{
    std::filesystem::create_directories(left());
    std::filesystem::create_directories(right());
    FileUtils::CONFIG_DIR = folder_.filePath("config").toStdString();
    FileUtils::CONFIG_FILE = FileUtils::CONFIG_DIR + "/directories.json";
}

WindowFixture::~WindowFixture()
{
    interface_.reset();
    window_.reset();
}

std::string WindowFixture::left(const std::string& relative) const
{
    return folder_.filePath(QString::fromStdString("left/" + relative)).toStdString();
}

std::string WindowFixture::right(const std::string& relative) const
{
    return folder_.filePath(QString::fromStdString("right/" + relative)).toStdString();
}

std::string WindowFixture::config_file() const
{
    return FileUtils::CONFIG_FILE;
}

void WindowFixture::make(const std::string& path, std::size_t size)
{
    if (!path.empty() && path.back() == '/') {
        std::filesystem::create_directories(path);
        return;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'z');
}

std::string WindowFixture::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Interface& WindowFixture::open()
{
    FileUtils::save_directories(folder_.filePath("left").toStdString(), folder_.filePath("right").toStdString());
    window_ = std::make_unique<QMainWindow>();
    interface_ = std::make_unique<Interface>(window_.get());
    wait_until_marked();
    return *interface_;
}

void WindowFixture::close()
{
    interface_.reset();
    window_.reset();
}

QStringList WindowFixture::rows(const QListWidget* listbox)
{
    QStringList texts;
    for (int i = 0; i < listbox->count(); ++i) {
        texts.append(listbox->item(i)->text());
    }
    return texts;
}

void WindowFixture::click_row(QListWidget* listbox, int row)
{
    const QRect area = listbox->visualItemRect(listbox->item(row));
    QTest::mouseClick(listbox->viewport(), Qt::LeftButton, {}, area.center());
}

bool WindowFixture::wait_until_marked(std::uint64_t after)
{
    const auto settled = [this, after] {
        if (interface_->list_generation() <= after) {
            return false;
        }
        for (const Side* side : {interface_->left_side.get(), interface_->right_side.get()}) {
            for (const QString& row : rows(side->listbox)) {
                if (row.startsWith(QStringLiteral("... "))) {
                    return false;
                }
            }
        }
        return interface_->status_label->text() == QStringLiteral("A l'arrêt");
    };
    return QTest::qWaitFor(settled, 10000);
}
