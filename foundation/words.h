#ifndef FOUNDATION_WORDS_H
#define FOUNDATION_WORDS_H

#include <cstdint>

// Routines over arrays of 32-bit words. Every length counts words.

void copyWords(uint32_t* destination, const uint32_t* source, uint32_t n);
void fillWords(uint32_t* destination, uint32_t n, uint32_t value);
bool equalWords(const uint32_t* a, const uint32_t* b, uint32_t n);
void sortUnsigned(uint32_t* array, uint32_t n);
void fillRandom(uint32_t* array, uint32_t n);

// Masked routines: bit j of mask word i selects word 32*i + j of a full array.
uint32_t packMaskedBits(const uint32_t* full, uint32_t startBit, uint32_t width, uint32_t word,
                        const uint32_t* mask, uint32_t m);
void gatherMaskedWords(const uint32_t* full, uint32_t* dense, const uint32_t* mask, uint32_t m);
void scatterMaskedWords(uint32_t n, uint32_t* full, const uint32_t* dense, const uint32_t* mask);
bool equalMaskedWords(const uint32_t* full, const uint32_t* dense, const uint32_t* mask,
                      uint32_t m);

#endif
