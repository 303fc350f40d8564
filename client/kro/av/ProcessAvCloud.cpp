/*
 * Hands out the audio/video library's shared instance as the process's one audio/video object.
 */
#include "ProcessAvCloud.h"

IVYNCCloud* ProcessAvCloud()
{
    return getVYNCShareInstance();
}
