// The browser's MQTT client is Debian's node-mqtt, bundled at build time with browserify
// (web/CMakeLists.txt) into mqtt.js, which sets window.mqtt.
module.exports = require('mqtt');
