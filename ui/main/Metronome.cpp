#include "ui/main/Metronome.h"

#include <QSoundEffect>
#include <QUrl>

Metronome::Metronome() = default;

Metronome::~Metronome() = default;

void Metronome::prepare()
{
    if (m_effect)
        return;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl(QStringLiteral("qrc:/METRONOMWAV")));
}

void Metronome::tick()
{
    ++m_ticks;
    prepare();
    if (m_effect->isPlaying())
        m_effect->stop();
    m_effect->play();
}
