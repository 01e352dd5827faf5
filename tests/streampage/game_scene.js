// A game scene drawn behind a screenshot of the stream page, for pictures of the page as a stream
// shows it: a dusk sky, hills and a road under the page's rows.
'use strict';

const { pixel } = require('./png');

// The screenshot (transparent where the page paints nothing) laid over the scene, opaque.
function overGame(shot) {
  const { width, height } = shot;
  const data = Buffer.alloc(width * height * 4);
  const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const hill = height * 0.55 + Math.sin(x / 90) * 28 + Math.sin(x / 37 + 1) * 10;
      const far = height * 0.45 + Math.sin(x / 140 + 2) * 35;
      let colour;
      if (y < far) colour = mix([38, 60, 130], [250, 170, 110], y / far);
      else if (y < hill) colour = mix([70, 80, 120], [90, 100, 130], (y - far) / Math.max(1, hill - far));
      else colour = mix([60, 130, 60], [25, 70, 30], (y - hill) / (height - hill));
      const road = Math.abs(x - width * 0.7 - (y - height) * 0.6) < (y - hill) * 0.5 && y > hill + 10;
      if (road) colour = [120, 115, 105];
      const [r, g, b, a] = pixel(shot, x, y);
      const at = (y * width + x) * 4;
      const t = a / 255;
      data[at] = Math.round(colour[0] * (1 - t) + r * t);
      data[at + 1] = Math.round(colour[1] * (1 - t) + g * t);
      data[at + 2] = Math.round(colour[2] * (1 - t) + b * t);
      data[at + 3] = 255;
    }
  }
  return { width, height, data };
}

module.exports = { overGame };
