#!/usr/bin/env python3
"""Makes kiosker's sounds as WAV files in this folder:

  rec_start.wav  the beep before the audio test records: 0.3 s of 880 Hz, faded in and out

The audio test copies the file to the sound device as it is, header included, before it sets any
format, so the sound is in the device's default format: 8-bit unsigned mono PCM at 8000 Hz.
Run it again after changing a sound.
"""
import math
import os
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 8000


def tone(frequency, seconds, amplitude=96, fade_seconds=0.02):
    count = int(RATE * seconds)
    fade = int(RATE * fade_seconds)
    samples = bytearray()
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        samples.append(128 + round(amplitude * envelope * math.sin(2 * math.pi * frequency * i / RATE)))
    return bytes(samples)


def write_wav(name, samples):
    with wave.open(os.path.join(HERE, name), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(1)
        f.setframerate(RATE)
        f.writeframes(samples)


write_wav("rec_start.wav", tone(880, 0.3))
