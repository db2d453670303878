/*
 * Each call builds a new engine that the caller alone owns.
 */
#include "PlayerPlugin.h"

#include "QtMediaEngine.h"

std::unique_ptr<MediaEngine> PlayerPlugin::createEngine()
{
    return std::make_unique<QtMediaEngine>();
}
