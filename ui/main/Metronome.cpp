/*
 * Plays a short wave from the program's resources through a sound module resolved at run time.
 * tick() goes through prepare(), which reads the wave once, has loadModule() resolve the module's
 * functions once, and asks for an output each time none is open; the tick then goes to that
 * output. Failures end in silence: the sound stays empty, the module's functions stay null or the
 * output stays null, and tick() just counts.
 */
#include "ui/main/Metronome.h"

#include "common/ProgramFile.h"
#include "ui/main/TickSound.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QLibrary>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// All zero until readWave() accepts a "fmt " chunk.
struct WaveFormat
{
    int sampleRate = 0;
    int channels = 0;
    int bits = 0;
};

// The samples and their format from a PCM RIFF/WAVE file; empty when the file is not one.
QByteArray readWave(const QByteArray &file, WaveFormat &format)
{
    // Neither reader checks bounds. The loop condition covers the 8 bytes of a chunk header, and
    // size >= 16 covers the format fields, so new reads need a check of their own.
    const auto word = [&file](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    const auto dword = [&file](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    if (file.size() < 12 || std::memcmp(file.constData(), "RIFF", 4) != 0
        || std::memcmp(file.constData() + 8, "WAVE", 4) != 0)
        return {};
    bool haveFormat = false;
    qsizetype at = 12;
    // The padding byte can put at one past the end of the file; the difference is then -1 and the
    // loop ends.
    while (file.size() - at >= 8) {
        const qsizetype size = dword(at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than are left rejects the file, even if it is the data
        // chunk and part of the sound is there.
        if (size > file.size() - body)
            return {};
        // The last field read ends at byte 16. Longer chunks are accepted and their extra bytes
        // skipped; a shorter one is passed over, and a data chunk after it is then not taken.
        if (std::memcmp(file.constData() + at, "fmt ", 4) == 0 && size >= 16) {
            const int tag = word(body);
            const int channels = word(body + 2);
            const int rate = int(dword(body + 4));
            const int bits = word(body + 14);
            // Tag 1 is uncompressed PCM. A rate too large for int turns negative in the cast and
            // fails the lower limit.
            if (tag != 1 || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return {};
            if (bits != 8 && bits != 16 && bits != 32)
                return {};
            format = {rate, channels, bits};
            haveFormat = true;
        } else if (std::memcmp(file.constData() + at, "data", 4) == 0 && haveFormat) {
            // Cuts a partial frame off the end. With 2 channels of 16 bits a frame is 4 bytes, so
            // 1003 bytes become 1000. The checks above keep the frame at 1 byte or more, so the
            // remainder never divides by zero.
            const qsizetype frame = qsizetype(format.channels) * format.bits / 8;
            return file.mid(body, size - size % frame);
        }
        // Chunks start at even offsets: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    // format may be filled in here although no samples were found, so callers go by the returned
    // bytes.
    return {};
}

// 50 ms, handed to the module with each tick.
const qint64 leadMicroseconds = 50000;

} // namespace

// The module's functions, resolved once; all null when it could not be used.
struct Metronome::Module
{
    // Destroying a QLibrary does not unload the file it loaded.
    QLibrary library;
    LapsmithTickOpenFunction open = nullptr;
    LapsmithTickPlayFunction play = nullptr;
    LapsmithTickCloseFunction close = nullptr;
};

Metronome::Metronome(QObject *parent, QString modulePath)
    : QObject(parent)
    , m_modulePath(modulePath.isEmpty() ? tickModulePath() : std::move(modulePath))
{
    setObjectName(QStringLiteral("metronome"));
}

// An open output implies a module with close set, because prepare() opens one only after
// loadModule() succeeded.
Metronome::~Metronome()
{
    // The module stays loaded to the end of the process: the audio libraries may still run
    // threads of their own.
    if (m_output)
        m_module->close(m_output);
}

// An unknown program folder gives an empty path, which loadModule() takes as no module to try.
QString Metronome::tickModulePath()
{
#ifdef Q_OS_WIN
    const QString name = u"lapsmith_tick.dll"_s;
#else
    const QString name = u"lapsmith_tick.so"_s;
#endif
    const QString folder = programFolderPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

bool Metronome::loadModule()
{
    // One attempt per object: after a failure open stays null, so later ticks neither try the file
    // again nor repeat the warning.
    if (m_module)
        return m_module->open != nullptr;
    m_module = std::make_unique<Module>();
    if (m_modulePath.isEmpty())
        return false;
    m_module->library.setFileName(m_modulePath);
    if (!m_module->library.load()) {
        qWarning("The metronome stays silent: %s", qPrintable(m_module->library.errorString()));
        return false;
    }
    const auto interface = reinterpret_cast<LapsmithTickInterfaceFunction>(m_module->library.resolve("lapsmith_tick_interface"));
    const auto open = reinterpret_cast<LapsmithTickOpenFunction>(m_module->library.resolve("lapsmith_tick_open"));
    const auto play = reinterpret_cast<LapsmithTickPlayFunction>(m_module->library.resolve("lapsmith_tick_play"));
    const auto close = reinterpret_cast<LapsmithTickCloseFunction>(m_module->library.resolve("lapsmith_tick_close"));
    // interface() is called only once all four names resolved. Its number has to match before the
    // other functions are called through the types declared here.
    if (!interface || !open || !play || !close || interface() != LapsmithTickInterface) {
        qWarning("The metronome stays silent: %s is no sound output module of this version",
                 qPrintable(QDir::toNativeSeparators(m_modulePath)));
        return false;
    }
    // Stored together and only after every check, so open alone tells whether the module can be
    // used.
    m_module->open = open;
    m_module->play = play;
    m_module->close = close;
    return true;
}

void Metronome::prepare()
{
    if (!m_loaded) {
        // Set before reading, so a resource that cannot be read is not tried again; the sound then
        // stays empty and no module is loaded.
        m_loaded = true;
        QFile file(QStringLiteral(":/METRONOMWAV"));
        WaveFormat format;
        if (file.open(QIODevice::ReadOnly))
            m_sound = readWave(file.readAll(), format);
        m_sampleRate = format.sampleRate;
        m_channels = format.channels;
        m_bits = format.bits;
    }
    // No output device (no sound server): the metronome stays silent and looks again at the
    // next tick.
    if (!m_output && !m_sound.isEmpty() && loadModule())
        m_output = m_module->open(m_sampleRate, m_channels, m_bits);
}

void Metronome::tick()
{
    // Counts silent ticks too.
    ++m_ticks;
    prepare();
    if (m_output)
        m_module->play(m_output, m_sound.constData(), m_sound.size(), leadMicroseconds);
}
