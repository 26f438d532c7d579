// The compiled-in asset tree and the file calls over it.
//
// Stored files are read straight from the program's resources (or from a host folder that a
// test mounts); a file opened for writing gets an in-memory copy that later opens see.
#include "asset_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QResource>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/posix/plat_file.h"

struct ffile_t {
    std::shared_ptr<QByteArray> data;  // shared with the written copies when writable
    int64_t pos;
    bool can_read;
    bool can_write;
};

namespace {

// Largest size a written file may grow to: the size of the asset volume.
constexpr int64_t ASSET_STORE_CAPACITY = 2621440;
// Largest file read from a host folder (the UI font is the largest asset, a few megabytes).
constexpr size_t ASSET_STORE_HOST_FILE_MAX = 32 * 1024 * 1024;

struct written_t {
    QString name;                      // path as first written, relative to the root
    std::shared_ptr<QByteArray> data;
};

QString store_root = QString::fromLatin1(ASSET_STORE_ROOT);
QHash<QString, written_t> written;                 // key: lower-case relative path
QHash<QString, QString> resolved;                  // key: lower-case relative path → real path
std::unordered_map<ffile_t *, std::unique_ptr<ffile_t>> open_files;

// Components of a path without its drive prefix ("0:"); empty components dropped.
QStringList components(const char *path)
{
    QString p = QString::fromUtf8(path ? path : "");
    if (p.size() >= 2 && p[1] == QLatin1Char(':')) p = p.mid(2);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString key_of(const QStringList &parts)
{
    return parts.join(QLatin1Char('/')).toLower();
}

// The real path of a stored file or folder, found component by component ignoring case.
QString resolve(const QStringList &parts)
{
    const QString key = key_of(parts);
    const auto hit = resolved.constFind(key);
    if (hit != resolved.constEnd()) return *hit;
    QString real = store_root;
    for (const QString &part : parts) {
        const QStringList names =
            QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        const auto match = std::find_if(names.begin(), names.end(), [&](const QString &n) {
            return n.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (match == names.end()) return {};
        real += QLatin1Char('/') + *match;
    }
    resolved.insert(key, real);
    return real;
}

bool is_stored_file(const QString &real)
{
    return !real.isEmpty() && QFileInfo(real).isFile();
}

bool is_stored_folder(const QString &real)
{
    return !real.isEmpty() && QFileInfo(real).isDir();
}

QByteArray stored_bytes(const QString &real)
{
    if (real.startsWith(QLatin1Char(':'))) {
        const QResource res(real);
        if (res.compressionAlgorithm() == QResource::NoCompression)
            return QByteArray::fromRawData(reinterpret_cast<const char *>(res.data()), res.size());
        return res.uncompressedData();
    }
    std::string bytes;
    if (plat_file_read(QFile::encodeName(real).constData(), ASSET_STORE_HOST_FILE_MAX, bytes) != PLAT_FILE_OK)
        return QByteArray();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool ascii_iequal(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        const char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (ca != cb) return false;
    }
    return *a == *b;
}

bool has_ext(const QString &name, const char *ext)
{
    const QByteArray n = name.toUtf8();
    const char *dot = std::strrchr(n.constData(), '.');
    return dot && ascii_iequal(dot, ext);
}

}  // namespace

bool asset_store_mount(const char *root)
{
    written.clear();
    resolved.clear();
    store_root = QString::fromUtf8(root);
    while (store_root.size() > 1 && store_root.endsWith(QLatin1Char('/'))) store_root.chop(1);
    return QFileInfo(store_root).isDir();
}

std::optional<QByteArray> asset_store_read(const char *path)
{
    const QStringList parts = components(path);
    const auto w = written.constFind(key_of(parts));
    if (w != written.constEnd()) return *w->data;
    const QString real = resolve(parts);
    if (!is_stored_file(real)) return std::nullopt;
    return stored_bytes(real);
}

ffile_t *ffile_open(const char *path, const char *mode)
{
    if (!path || !mode) return nullptr;
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
    const bool plus = mode[1] == '+' || (mode[1] == 'b' && mode[2] == '+');
    const bool can_read = kind == 'r' || plus;
    const bool can_write = kind != 'r' || plus;

    const QStringList parts = components(path);
    if (parts.isEmpty()) return nullptr;
    const QString key = key_of(parts);
    const QString real = resolve(parts);
    if (is_stored_folder(real)) return nullptr;
    auto w = written.find(key);
    const bool exists = w != written.end() || is_stored_file(real);

    std::shared_ptr<QByteArray> data;
    if (kind == 'r' && !exists) return nullptr;
    if (!exists) {
        // A new file needs an existing folder.
        if (parts.size() > 1 && !is_stored_folder(resolve(parts.mid(0, parts.size() - 1)))) return nullptr;
    }
    if (can_write) {
        if (w == written.end()) {
            auto copy = std::make_shared<QByteArray>(exists && kind != 'w' ? stored_bytes(real) : QByteArray());
            w = written.insert(key, {parts.join(QLatin1Char('/')), copy});
        }
        if (kind == 'w') w->data->clear();
        data = w->data;
    } else {
        data = std::make_shared<QByteArray>(w != written.end() ? *w->data : stored_bytes(real));
    }

    auto file = std::make_unique<ffile_t>(ffile_t{data, kind == 'a' ? data->size() : 0, can_read, can_write});
    ffile_t *handle = file.get();
    open_files.emplace(handle, std::move(file));
    return handle;
}

int ffile_close(ffile_t *f)
{
    return open_files.erase(f) ? FFILE_OK : FFILE_INVALID_OBJECT;
}

size_t ffile_read(void *buffer, size_t size, size_t count, ffile_t *f)
{
    if (!f || !buffer || !f->can_read || size == 0) return 0;
    if (count > SIZE_MAX / size) return 0;
    const int64_t left = std::max<int64_t>(0, f->data->size() - f->pos);
    const size_t n = size_t(std::min<int64_t>(left, int64_t(size * count)));
    std::memcpy(buffer, f->data->constData() + f->pos, n);
    f->pos += int64_t(n);
    return n / size;
}

long ffile_seek(ffile_t *f, long offset, int origin)
{
    if (!f) return 0;
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = f->pos + offset; break;
    case 2: target = f->data->size() + offset; break;
    default: return long(f->pos);
    }
    const int64_t size = f->data->size();
    if (!f->can_write) {
        // Positions are unsigned on the volume: one before the start lies far past the end.
        f->pos = (target < 0 || target > size) ? size : target;
    } else if (target >= 0 && target <= ASSET_STORE_CAPACITY) {
        if (target > size) f->data->append(QByteArray(target - size, '\0'));
        f->pos = target;
    }
    return long(f->pos);
}

long ffile_tell(ffile_t *f)
{
    return f ? long(f->pos) : 0;
}

size_t ffile_find_by_ext(const char *folder, const char *ext, char *out, size_t out_size)
{
    if (!folder || !ext || !out) return 0;
    const QStringList parts = components(folder);
    const QString real = resolve(parts);
    if (!is_stored_folder(real)) return 0;

    QStringList names = QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Files created in memory follow the stored ones, in the order of their names.
    const QString prefix = parts.isEmpty() ? QString() : key_of(parts) + QLatin1Char('/');
    QStringList created;
    for (const written_t &w : std::as_const(written)) {
        if (!w.name.toLower().startsWith(prefix)) continue;
        const QString name = w.name.mid(prefix.size());
        if (name.contains(QLatin1Char('/'))) continue;
        const bool stored = std::any_of(names.begin(), names.end(), [&](const QString &n) {
            return n.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!stored) created << name;
    }
    created.sort();
    names << created;

    for (const QString &name : std::as_const(names)) {
        if (!name.contains(QLatin1Char('.')) || !has_ext(name, ext)) continue;
        std::string text = folder;
        if (text.empty() || text.back() != '/') text += '/';
        text += name.toStdString();
        if (text.size() + 1 > out_size) return 0;
        std::memcpy(out, text.c_str(), text.size() + 1);
        return text.size();
    }
    return 0;
}
