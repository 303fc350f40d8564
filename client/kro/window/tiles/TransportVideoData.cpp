/*
 * Registers the tile signals' argument types so Qt can queue them.
 */
#include "TransportVideoData.h"

void RegisterVideoTileTypes()
{
    qRegisterMetaType<TransportVideoData>("TransportVideoData");
    qRegisterMetaType<VideoRotate>("VideoRotate");
    qRegisterMetaType<std::string>("std::string");
}
