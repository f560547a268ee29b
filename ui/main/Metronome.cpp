#include "ui/main/Metronome.h"

#include <QSoundEffect>
#include <QUrl>

TMetronome::TMetronome() = default;

TMetronome::~TMetronome() = default;

void TMetronome::prepare()
{
    if (m_effect)
        return;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl(QStringLiteral("qrc:/METRONOMWAV")));
}

void TMetronome::tick()
{
    ++m_ticks;
    prepare();
    if (m_effect->isPlaying())
        m_effect->stop();
    m_effect->play();
}
