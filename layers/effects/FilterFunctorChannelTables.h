#pragma once

#include "engine/FilterFunctor.h"

namespace inkwave {

// In-place pass that maps every colour byte through a 256-entry table of its
// channel. The per-pixel colour layers whose result depends on nothing but the
// byte and its channel derive from it and fill the tables with their formula,
// so the formula runs 256 times per channel instead of once per pixel.
class FilterFunctorChannelTables : public FilterFunctor {
public:
    // colourChannels: how many leading channels of each pixel are mapped (at most 3).
    FilterFunctorChannelTables(unsigned char* pixels, int channels, int colourChannels);

    // Works a whole row per call: setSize leaves only column 0 to the Filter.
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    int m_iColourChannels;
    unsigned char m_tables[3][256];
};

// Maps the first colourChannels bytes of each of `count` pixels, `channels`
// bytes apart, through the table of their channel, in place.
void mapChannelRow(unsigned char* pixels, int count, int channels, int colourChannels,
                   const unsigned char (*tables)[256]);

// Sets the three colour bytes of each of `count` pixels, `channels` bytes
// apart (at least 3), to their channel's table at the pixel's largest colour
// byte, in place.
void mapLargestByteRow(unsigned char* pixels, int count, int channels, const unsigned char (*tables)[256]);

}  // namespace inkwave
