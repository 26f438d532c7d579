// The channel copiers shared by the copy settings page and the copy/paste of the mixing pages.
// A copier writes every setting of the source channel to the target channel through the
// parameter store (each write goes to the mixer as usual) and copies the channel's mute,
// phantom-power and DCA group memberships. While the writes of a copy wait for their
// acknowledgement, copy_busy is set and the copy page refuses further copies.
#pragma once

#include <cstdint>

// Set by every copier that writes anything; cleared once no write is pending any more.
extern bool copy_busy;

// Copy input channel src onto input channel dest (0-25).
void set_copy_input_channel(uint8_t dest, uint8_t src);
// Copy bus src onto bus dest (0-9; 8 is LEFT, 9 is RIGHT).
void set_copy_output_bus(uint8_t dest, uint8_t src);
// Copy effect return src onto effect return dest (0-1).
void set_copy_fx_return(uint8_t dest, uint8_t src);
// Every pending write was acknowledged or dropped: clears copy_busy.
void set_copy_writes_drained();
